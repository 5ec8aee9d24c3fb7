#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <utility>

// What a save tells its caller: whether it kept its promise, and where not, why and what
// the operator can do. The window sees this, nothing of how a save is made.

// What an operator can do about a failed save.
enum class SaveProblem {
    NotAllowed,     // this account may not replace the file: ask the administrator
    ReadOnlyMedium, // the disk or file system takes no changes at all: ask the administrator
    InUse,          // the file is locked or held by another program for now
    NotAFile,       // a folder or another entry that is not a file stands in the file's place
    Other,
};

struct SaveResult {
    bool ok = false;
    QString reason; // the system's reason when !ok
    SaveProblem problem = SaveProblem::Other;
};

// A save that failed for `reason`.
inline SaveResult saveFailed(QString reason, SaveProblem problem = SaveProblem::Other)
{
    return {false, std::move(reason), problem};
}

// The system's text for an error code (errno, or GetLastError() on Windows).
inline QString systemReason(int error)
{
    return qt_error_string(error);
}

// What an error code (errno, or GetLastError() on Windows) leaves the operator to do.
SaveProblem problemOf(int error);

// A save that failed with the error code `error`.
inline SaveResult saveFailedWith(int error)
{
    return saveFailed(systemReason(error), problemOf(error));
}

// The reason a save gives when something else renamed, exchanged or replaced its file in
// between: another account, or another save of this one.
inline QString changedByAnother()
{
    //: The reason a save failed, shown and read by a screen reader after "The file is ...
    //: The system says": another program or account renamed or replaced the file in its
    //: folder while it was being saved.
    return QCoreApplication::translate("Store",
                                       "Something else changed the folder during the save.");
}
