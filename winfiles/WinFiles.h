#pragma once

// The Windows file calls that the store and the installer's steps share, free of Qt: a
// handle that closes itself, entries opened as themselves (a link, junction or mount point
// not followed), the path a handle reached, renaming and deleting through a handle, an
// entry's owner, identity and names. What each does with them is its own.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace winfile
{

// An open handle, closed when it goes; none where invalid.
class Handle
{
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : value(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle &&other) noexcept : value(std::exchange(other.value, nullptr)) {}
    Handle &operator=(Handle &&other) noexcept;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle();
    HANDLE get() const { return value; }
    bool valid() const { return value != nullptr; }
    // Gives up the handle without closing it.
    HANDLE release() { return std::exchange(value, nullptr); }

private:
    HANDLE value = nullptr;
};

// Every kind of sharing: others may read, write, rename and delete the entry meanwhile.
inline constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens the entry at `path` for `access`, sharing `share`: the entry itself, a link,
// junction or mount point not followed, unless `follow`; a folder as well as a file.
// Invalid where it cannot be opened (GetLastError says why).
Handle openEntry(const std::wstring &path, DWORD access, DWORD share, bool follow = false);

// The path the system reached when it opened `handle`, in the DOS form ("C:\...",
// "\\server\share\...", the long-path prefix taken off); empty where it cannot tell.
std::wstring finalPath(HANDLE handle);

// The attributes of the open entry itself (FILE_ATTRIBUTE_*, reparse point and folder
// among them); INVALID_FILE_ATTRIBUTES where they cannot be read.
DWORD attributesOf(HANDLE handle);

// The names the open file has (hard links); 0 where it cannot be told.
unsigned long linkCount(HANDLE handle);

// The identity of an open file on its volume: the 128-bit file ID where the file system
// gives one (ReFS reuses the 64-bit index), else the volume and the 64-bit index.
struct FileIdentity {
    unsigned long long volume = 0;
    unsigned char id[16] = {};
};
bool identityOf(HANDLE handle, FileIdentity &identity);
bool operator==(const FileIdentity &a, const FileIdentity &b);

// Renames the open entry to `target` (a path as SetFileInformationByHandle takes it),
// replacing what stands there only where `replace`.
bool renameTo(HANDLE entry, const std::wstring &target, bool replace);

// Renames the open entry to `target` over what stands there with POSIX semantics (whoever
// has the old file open keeps it undisturbed), also over a read-only file where
// `overReadOnly`; fails where the file system has no such rename.
bool renameOverPosix(HANDLE entry, const std::wstring &target, bool overReadOnly);

// Deletes the open entry itself (a link's target stays) once the last handle closes.
bool deleteEntry(HANDLE entry);

// The string form of a SID ("S-1-5-32-544"); empty where there is none.
std::wstring sidText(PSID sid);

// The owner (a SID) of the open entry; empty where it cannot be read.
std::wstring ownerOf(HANDLE entry);

// The owner of the entry `path` itself, a link not followed; empty where it cannot be read.
std::wstring ownerOfEntry(const std::wstring &path);

// The SID of the account this process runs as; empty where it cannot be read.
std::wstring processAccount();

// Well-known SIDs.
inline constexpr wchar_t SystemSid[] = L"S-1-5-18";
inline constexpr wchar_t AdministratorsSid[] = L"S-1-5-32-544";

// Whether `a` and `b` are the same SID (SIDs' string forms compare without case).
bool sameSid(const std::wstring &a, const std::wstring &b);

// The reparse data of the open entry itself, where it is a reparse point; empty where it
// is none or cannot be read.
std::vector<char> reparseDataOf(HANDLE entry);

} // namespace winfile
