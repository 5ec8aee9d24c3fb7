/*
 * Wraps Win32 file calls that work on an open handle, so that several checks and changes concern
 * one and the same entry even if its path comes to name another. openEntry yields an owning
 * Handle, whose raw value callers pass to the queries (attributes, identity, owner, reparse data)
 * and to the renames and the delete. The access asked for at opening decides which of these can
 * succeed later. Failure is reported through the return value: false, 0, an empty result or
 * INVALID_FILE_ATTRIBUTES.
 */
#include "WinFiles.h"

#include <sddl.h>
#include <winioctl.h>

#include <aclapi.h>

#include <cstddef>
#include <cstring>
#include <cwctype>

namespace winfile
{

namespace
{

// FileRenameInfoEx and its flags, newer than the MinGW headers we build with.
constexpr auto FileRenameInfoExClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD RenameReplaceIfExists = 0x1;
constexpr DWORD RenamePosixSemantics = 0x2;
constexpr DWORD RenameIgnoreReadOnly = 0x40;

// FILE_RENAME_INFO with its flags, as FileRenameInfoEx reads it (ReplaceIfExists is the
// first byte of the flags for FileRenameInfo), and the name after it.
bool rename(HANDLE entry, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags, const std::wstring &target)
{
    struct Rename {
        DWORD flags;
        HANDLE root;
        DWORD nameBytes;
    };
    // The local struct ends in padding on 64-bit builds: nameBytes lies at 16, the name starts at
    // 20, yet sizeof(Rename) is 24. The name must therefore go to the offset of FileName, not
    // after sizeof(Rename).
    static_assert(offsetof(FILE_RENAME_INFO, FileName) ==
                      offsetof(Rename, nameBytes) + sizeof(DWORD),
                  "the layout of FILE_RENAME_INFO");
    const DWORD nameBytes = DWORD(target.size() * sizeof(wchar_t));
    // Zero filling also terminates the name, which nameBytes does not count. A 10-character target
    // gives 20 name bytes in a 46-byte buffer on 64-bit.
    std::vector<char> buffer(sizeof(Rename) + nameBytes + sizeof(wchar_t), 0);
    auto *info = reinterpret_cast<Rename *>(buffer.data());
    info->flags = flags;
    info->root = nullptr;
    info->nameBytes = nameBytes;
    std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), target.c_str(), nameBytes);
    return ::SetFileInformationByHandle(entry, kind, buffer.data(), DWORD(buffer.size()));
}

} // namespace

Handle &Handle::operator=(Handle &&other) noexcept
{
    // Without this test, a self-assignment would close the handle and keep its stale value, to be
    // closed again by the destructor.
    if (this != &other) {
        if (value)
            ::CloseHandle(value);
        value = std::exchange(other.value, nullptr);
    }
    return *this;
}

Handle::~Handle()
{
    if (value)
        ::CloseHandle(value);
}

Handle openEntry(const std::wstring &path, DWORD access, DWORD share, bool follow)
{
    // Backup semantics are needed to open a folder at all. Without follow, a link or junction is
    // opened itself, not its target.
    return Handle(::CreateFileW(
        path.c_str(), access, share, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
}

std::wstring finalPath(HANDLE handle)
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // On success the length leaves out the terminator; for a buffer too small it is the size
    // needed, so both bounds mean failure.
    if (length == 0 || length >= buffer.size())
        return {};
    buffer.resize(length);
    // The longer prefix goes first, since the shorter one matches it too: \\?\UNC\server\share
    // becomes \\server\share, and \\?\C:\dir becomes C:\dir.
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0)
        buffer.replace(0, 8, L"\\\\");
    else if (buffer.rfind(L"\\\\?\\", 0) == 0)
        buffer.erase(0, 4);
    return buffer;
}

DWORD attributesOf(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    // The failure value has every bit set, so compare against it before testing a single
    // attribute, as reparseDataOf does.
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
        return INVALID_FILE_ATTRIBUTES;
    return tag.FileAttributes;
}

unsigned long linkCount(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information = {};
    return ::GetFileInformationByHandle(handle, &information) ? information.nNumberOfLinks : 0;
}

bool identityOf(HANDLE handle, FileIdentity &identity)
{
    identity = {};
    FILE_ID_INFO id = {};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        identity.volume = id.VolumeSerialNumber;
        std::memcpy(identity.id, id.FileId.Identifier, sizeof identity.id);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!::GetFileInformationByHandle(handle, &information))
        return false;
    identity.volume = information.dwVolumeSerialNumber;
    const unsigned long long index =
        (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) |
        information.nFileIndexLow;
    // The 64-bit index fills only the first eight bytes; the rest keep what the reset at the top
    // gave them, so that operator== can compare the whole array.
    std::memcpy(identity.id, &index, sizeof index);
    return true;
}

bool operator==(const FileIdentity &a, const FileIdentity &b)
{
    return a.volume == b.volume && std::memcmp(a.id, b.id, sizeof a.id) == 0;
}

bool renameTo(HANDLE entry, const std::wstring &target, bool replace)
{
    // TRUE is 1, so the low byte of the flags is what ReplaceIfExists reads.
    return rename(entry, FileRenameInfo, replace ? TRUE : FALSE, target);
}

bool renameOverPosix(HANDLE entry, const std::wstring &target, bool overReadOnly)
{
    // The flags add up to 0x43 with overReadOnly, else 0x3. There is no fallback here: where the
    // system or file system refuses this class, the result is false.
    return rename(entry, FileRenameInfoExClass,
                  RenameReplaceIfExists | RenamePosixSemantics |
                      (overReadOnly ? RenameIgnoreReadOnly : 0),
                  target);
}

bool deleteEntry(HANDLE entry)
{
    // This only marks the entry, through a handle opened with DELETE access; the name goes once
    // the handles to it are closed.
    FILE_DISPOSITION_INFO remove = {TRUE};
    return ::SetFileInformationByHandle(entry, FileDispositionInfo, &remove, sizeof remove);
}

std::wstring sidText(PSID sid)
{
    wchar_t *text = nullptr;
    if (!sid || !::ConvertSidToStringSidW(sid, &text))
        return {};
    std::wstring result = text;
    ::LocalFree(text);
    return result;
}

std::wstring ownerOf(HANDLE entry)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    // The owner points into the descriptor, so it is turned into text before that is freed.
    std::wstring result = sidText(owner);
    ::LocalFree(descriptor);
    return result;
}

std::wstring ownerOfEntry(const std::wstring &path)
{
    const Handle entry = openEntry(path, READ_CONTROL, ShareAll);
    return entry.valid() ? ownerOf(entry.get()) : std::wstring();
}

std::wstring processAccount()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    // The SID lies in this same buffer, behind the TOKEN_USER that points to it. A SID takes at
    // most 68 bytes, so 256 suffice.
    alignas(TOKEN_USER) char user[256];
    DWORD size = 0;
    const bool known = ::GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    ::CloseHandle(token);
    return known ? sidText(reinterpret_cast<TOKEN_USER *>(user)->User.Sid) : std::wstring();
}

bool sameSid(const std::wstring &a, const std::wstring &b)
{
    // Two empty texts do not match, so a failed lookup never equals another failed one.
    if (a.empty() || a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(wint_t(a[i])) != std::towupper(wint_t(b[i])))
            return false;
    return true;
}

std::vector<char> reparseDataOf(HANDLE entry)
{
    const DWORD attributes = attributesOf(entry);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(entry, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                           DWORD(data.size()), &got, nullptr))
        return {};
    // Cut to the bytes received, so callers can take size() as the length of the data.
    data.resize(got);
    return data;
}

} // namespace winfile
