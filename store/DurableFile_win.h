#pragma once

// Replacing one file atomically and durably in its folder, on Windows. Knows nothing
// of what the file means; the card-type file's own rules sit on top of it.

#include "CardFacts.h" // the temporary files' names
#include "SaveResult.h"
#include "WinFiles.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <utility>

// `path` as the Windows calls take it: backslashes, wide characters, and the \\?\ form
// for absolute paths, which takes paths of any length.
std::wstring nativePath(const QString &path);

// Runs `step` (a Windows call that sets the last error when it fails) until it succeeds,
// fails for a reason other than a file held for a moment (sharing violation, access
// denied, lock violation: antivirus, the search indexer), or about a second has passed.
bool retriedWhileBusy(const std::function<bool()> &step);

// Whether `owner` (a SID) is one whose entries the program trusts in a folder owned by
// `folderOwner`: that owner, the Administrators or SYSTEM.
bool trustedOwner(const std::wstring &owner, const std::wstring &folderOwner);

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
    HeldFolder(HeldFolder &&other) noexcept = default;
    HeldFolder &operator=(HeldFolder &&) = delete;
    // Whether `path` names the held folder now.
    bool isAt(const QString &path) const;

private:
    winfile::Handle handle;
};

// Replaces the file at `path` with a file holding exactly `content`: written to a
// temporary file beside it and renamed over it through the handle that wrote it (see "On
// Windows" in docs/storage-and-security.md), its folder held all along. Afterwards the
// file holds either `content` or, when the result is not ok, what it held before. A folder is
// refused, and so is a file with the read-only attribute that one the program trusts owns
// and this account may not clear (locked on purpose); any other read-only file is replaced.
// Nothing refused leaves a temporary file.
SaveResult replaceDurably(const QString &path, const QByteArray &content);
