#pragma once

#include "CardFacts.h" // the temporary files' names

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <string>
#include <utility>

// Replacing one file atomically and durably in its folder. Knows nothing of what the
// file means; the card-type file's own rules sit on top of it.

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
    //: The reason a save failed, shown and read by a screen reader after "The card type
    //: could not be saved to ...": another program or account renamed or replaced the
    //: file in its folder while it was being saved.
    return QCoreApplication::translate("Store",
                                       "Something else changed the folder during the save.");
}

// The steps of a save between which another account may act.
enum class SaveStep {
    Made,    // the temporary file is made, nothing written yet
    Written, // the temporary file holds the content, not yet renamed into place
    Renamed, // renamed into place, not yet checked
};

// Called at each step of every save with the temporary file's name (in the folder of the
// file it replaces), where a test set it to act as another account would; never set in
// the program.
using SaveStepHook = void (*)(SaveStep step, const QString &temporary);
inline SaveStepHook saveStepHook = nullptr;

#ifdef Q_OS_UNIX

// An open file descriptor, closed when it goes out of scope; -1 when none.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : value(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : value(std::exchange(other.value, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd();
    int get() const { return value; }
    bool valid() const { return value >= 0; }
    // Gives up the descriptor, to be closed by the caller.
    int release() { return std::exchange(value, -1); }

private:
    int value = -1;
};

// Replaces the entry `name` in the open folder `folder` with a regular file holding
// exactly `content`. Afterwards the entry holds either `content` or, when the result is
// not ok, what it held before (a failure of the final folder sync may leave `content`).
//  - A directory is refused, and so is a FIFO, device or socket of the folder's owner or
//    root; anything else is replaced (the link itself, never what it names; the rename
//    never opens what it replaces). Nothing refused leaves a temporary file.
//  - A regular file with no write bit at all and one link is refused where the folder's
//    owner or root owns it: an administrator locked it on purpose. Anyone else's is
//    replaced, and so is a second link to such a file (a forged lock).
//  - Replacing needs write access to the folder only, so any account that may write the
//    folder can replace a file another account wrote.
//  - The folder decides what the new file looks like, never the old file: mode 0644
//    whatever the umask, the group of a setgid folder (else the saver's), and only the
//    ACL the folder's default ACL gives a new file.
//  - Ok only once the file is synced and closed, renamed over the old entry, found to be
//    the very file written (device, inode, owner and size, while the file is still open,
//    so that its inode cannot have gone to another file), and the folder synced.
//  - Removes this account's temporary files that a killed save left over a minute ago.
SaveResult replaceDurably(int folder, const QByteArray &name, const QByteArray &content);

#endif

#ifdef Q_OS_WIN

#include <functional>

// `path` as the Windows calls take it: backslashes, wide characters, and the \\?\ form
// for absolute paths, which takes paths of any length.
std::wstring nativePath(const QString &path);

// Runs `step` (a Windows call that sets the last error when it fails) until it succeeds,
// fails for a reason other than a file held for a moment (sharing violation, access
// denied, lock violation: antivirus, the search indexer), or about a second has passed.
bool retriedWhileBusy(const std::function<bool()> &step);

// Whether `owner` is one whose entries the program trusts in a folder owned by
// `folderOwner`: that owner, the Administrators or SYSTEM.
bool trustedOwner(const void *owner, const void *folderOwner);

// Whether the entry `path` itself (a link not followed) belongs to one the program
// trusts in the folder `folder` (see trustedOwner).
bool madeByAnAdministrator(const std::wstring &path, const std::wstring &folder);

// Whether this account may change the attributes of the entry `path` itself (clear its
// read-only attribute, say).
bool mayChangeAttributes(const std::wstring &path);

// The folder at `path`, opened and held: while it is held nobody can rename or delete it,
// so a path through it names the same folder all along. Holds nothing where the folder
// cannot be opened.
class HeldFolder
{
public:
    explicit HeldFolder(const QString &path);
    HeldFolder(HeldFolder &&other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    HeldFolder &operator=(HeldFolder &&) = delete;
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;
    ~HeldFolder();
    // Whether `path` names the held folder now.
    bool isAt(const QString &path) const;

private:
    void *handle = nullptr;
};

// Replaces the file at `path` with a file holding exactly `content`: written to a
// temporary file beside it and renamed over it through the handle that wrote it (see "On
// Windows" in docs/storage-and-security.md), its folder held all along. Afterwards the
// file holds either `content` or, when the result is not ok, what it held before. A folder is
// refused, and so is a file with the read-only attribute that one the program trusts owns
// and this account may not clear (locked on purpose); any other read-only file is replaced.
// Nothing refused leaves a temporary file.
SaveResult replaceDurably(const QString &path, const QByteArray &content);

#endif
