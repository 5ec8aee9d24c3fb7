#pragma once

// The installer's steps on folders and files, each through a handle on an entry opened
// without following reparse points (links, junctions, mount points), and each entry of a
// held folder opened relative to that folder's handle: what runs as SYSTEM never acts
// through a path a user could have prepared. Windows calls only, on the shared layer of
// WinFiles.h.

#include "InstallRules.h"
#include "WinFiles.h"

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using winfile::Handle;
using winfile::sidText;

// An entry opened as itself, with what was found there. `handle` is invalid where nothing
// is there or it could not be opened (then `error` says why).
struct Found {
    Handle handle;
    install::EntryFacts facts;
    DWORD error = ERROR_SUCCESS;
};

// `folder` and `name` joined with one backslash.
std::wstring inFolder(std::wstring folder, const std::wstring &name);

// `path` without a trailing backslash (Windows Installer ends folders with one).
std::wstring withoutTrailingSlash(std::wstring path);

// The system's text for an error code.
std::wstring systemText(DWORD error);

// Turns on the privileges SYSTEM holds to act on entries whatever their rights say
// (backup, restore, take ownership), where it holds them.
void enablePrivileges();

// Opens the entry at the absolute `path` itself, for `access`; no sharing of deletion, so
// that nobody renames or deletes it while it is held. Where the entry's rights refuse
// `access`, it is opened for less: reading its attributes (and its rights), and DELETE
// where `access` holds it.
Found openAt(const std::wstring &path, DWORD access);

// Opens the entry `name` of the held folder `folder` (at `folderPath`, for reading the
// entry's attributes as the path shows them) itself, for `access`.
Found openIn(const Handle &folder, const std::wstring &folderPath, const std::wstring &name,
             DWORD access);

// Makes the file `name` in the held folder `folder`, where no entry of that name exists,
// holding exactly `content`, flushed; `identity` (where given) gets the made file's
// identity as text (identityText). ERROR_SUCCESS or the reason.
DWORD createIn(const Handle &folder, const std::wstring &name, const std::string &content,
               std::wstring *identity = nullptr);

// The names in the held folder `folder` (opened with FILE_LIST_DIRECTORY).
std::vector<std::wstring> namesIn(const Handle &folder);

// All of the open file `file`, where it holds at most `limit` bytes; false where it
// cannot be read or holds more.
bool readUpTo(const Handle &file, std::size_t limit, std::string &content);

// Renames the open entry to the absolute `path`, replacing nothing.
bool renameTo(const Handle &entry, const std::wstring &path);

// Deletes the open entry (the entry itself: a link's target stays).
bool deleteEntry(const Handle &entry);

// The owner (a SID) of the open entry; empty where it cannot be read.
std::wstring ownerOf(const Handle &entry);

// Gives the open entry the access list of the SDDL text `rights`, and its owner and group
// where it names them, on this handle alone (nothing passed on to the entries inside);
// `undo` gets a step that puts the old ones back. ERROR_SUCCESS or the reason.
DWORD setRights(const Handle &entry, const std::wstring &rights, std::function<void()> *undo);

// The SDDL of the parts of the open entry's security that `rights` names (its access list,
// and its owner and group where `rights` names them), as the entry has them now: what
// setRights with `rights` replaces. Empty where they cannot be read.
std::wstring rightsNow(const Handle &entry, const std::wstring &rights);

// The open entry's file identity as text (hexadecimal); empty where it cannot be read.
std::wstring identityText(const Handle &entry);

// The folders from `folder` up to its drive's root, each as found: exists, link, owner,
// access rules. The first is `folder` itself.
std::vector<install::FolderFacts> wayTo(const std::wstring &folder);
