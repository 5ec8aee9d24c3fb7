/*
 * Opens, makes, renames, deletes and re-permissions files and folders through handles, using the
 * winfile helpers for paths and NtCreateFile for names inside a held folder. openAt and openIn
 * both return a Found, and once the open succeeds describe fills in its facts; the Handle inside
 * is what the other calls then work on, so it has to stay open meanwhile. setRights and rightsNow
 * take the same SDDL text and choose the parts it covers through partsNamed, so what one reads is
 * what the other replaces. wayTo stands apart and gathers the FolderFacts of a folder and its
 * parents.
 */
#include "FolderSteps.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <cstring>
#include <cwchar>
#include <memory>

namespace
{

using NtCreateFileCall = NTSTATUS(NTAPI *)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                           PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                           ULONG, PVOID, ULONG);
using StatusToErrorCall = ULONG(NTAPI *)(NTSTATUS);

// Neither disposition replaces an entry: opening fails where the name is missing, creating fails
// where it is taken.
constexpr ULONG OpenExisting = 1; // FILE_OPEN
constexpr ULONG CreateNew = 2;    // FILE_CREATE
constexpr ULONG NonDirectory = 0x40;
constexpr ULONG SynchronousIo = 0x20;

template <typename Call> Call fromNtdll(const char *name)
{
    return reinterpret_cast<Call>(
        reinterpret_cast<void *>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name)));
}

// NtCreateFile relative to the open folder `folder`: the one call that opens or makes an
// entry by its name inside a held folder, never by a path from the root.
DWORD createRelative(const Handle &folder, const std::wstring &name, DWORD access,
                     ULONG disposition, ULONG options, Handle &opened)
{
    // Looked up on the first call and kept; ntdll stays loaded as long as the process runs, so the
    // pointers stay good.
    static const auto create = fromNtdll<NtCreateFileCall>("NtCreateFile");
    static const auto toError = fromNtdll<StatusToErrorCall>("RtlNtStatusToDosError");
    if (!create || !toError)
        return ERROR_PROC_NOT_FOUND;
    // UNICODE_STRING wants a writable pointer, hence the copy, which has to outlive the call to
    // `create`.
    std::wstring buffer = name;
    UNICODE_STRING unicode;
    unicode.Buffer = buffer.data();
    // Counted in bytes and without a terminator: "abc" gives 6. The field has 16 bits, so a name
    // has to stay below 32768 characters.
    unicode.Length = USHORT(buffer.size() * sizeof(wchar_t));
    unicode.MaximumLength = unicode.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, folder.get(), nullptr);
    IO_STATUS_BLOCK status = {};
    HANDLE handle = nullptr;
    // Synchronous handles need SYNCHRONIZE in the access mask. Deletion is left out of the
    // sharing, so nobody else can open the entry to rename or delete it while it is held, and the
    // reparse flag opens a link itself instead of its target.
    const NTSTATUS result =
        create(&handle, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
               FILE_SHARE_READ | FILE_SHARE_WRITE, disposition,
               options | SynchronousIo | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    // Failing statuses have the top bit set and so are negative. They are turned into Win32 codes
    // because openIn compares the result with ERROR_FILE_NOT_FOUND and its like.
    if (result < 0)
        return toError(result);
    opened = Handle(handle);
    return ERROR_SUCCESS;
}

// Fills in what the open entry is; `pathAttributes` are the entry's attributes as its path
// shows them (INVALID_FILE_ATTRIBUTES where unknown), `expected` the path the entry itself
// has (the folder it is in as the system reached it, and its name). Where the handle is
// on another path, the system followed a link although asked not to (Wine does so with a
// Unix symbolic link, whose attributes may not even say reparse point): that counts as a
// link seen by its path, never as the entry itself.
void describe(Found &found, DWORD pathAttributes, const std::wstring &expected)
{
    found.facts.exists = true;
    const std::wstring reached = winfile::finalPath(found.handle.get());
    // Doubt counts as a link: a path that cannot be read on either side sets the flag too. With
    // C:\Data\x expected and D:\Other\x reached, the texts differ and the entry is taken as
    // reached through a link.
    found.facts.pathSaysLink = (pathAttributes != INVALID_FILE_ATTRIBUTES &&
                                (pathAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ||
                               reached.empty() || expected.empty() ||
                               !install::sameText(reached, expected);
    const DWORD attributes = winfile::attributesOf(found.handle.get());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        found.facts.handleIsLink = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        found.facts.directory = attributes & FILE_ATTRIBUTE_DIRECTORY;
    }
    found.facts.links = winfile::linkCount(found.handle.get());
    found.facts.owner = ownerOf(found.handle);
}

// What the access rules of `acl` are.
std::vector<install::AccessRule> rulesOf(PACL acl)
{
    // Stays empty for a list that is present but has no entries, which grants nobody anything; a
    // missing list is the opposite case and becomes one rule for everyone.
    std::vector<install::AccessRule> rules;
    // No access list at all: anyone may do anything.
    if (!acl)
        return {{install::EveryoneSid, install::right::GenericAll, true, false, true, true}};
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void *ace = nullptr;
        // An entry that cannot be read is kept as not understood, so that installFolderProblem
        // turns the folder down instead of judging it by an incomplete list.
        if (!::GetAce(acl, i, &ace)) {
            rules.push_back({});
            rules.back().understood = false;
            continue;
        }
        const auto *header = static_cast<ACE_HEADER *>(ace);
        // A denial of any kind only takes rights away: judged without it, the folder is
        // judged as giving more than it does.
        if (header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE ||
            header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE ||
            header->AceType == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE)
            continue;
        // Grants with a condition or for one object type end here. What they give cannot be told
        // from the mask alone, so they are marked instead of being dropped as the denials above
        // are.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
            header->AceType != ACCESS_DENIED_ACE_TYPE) {
            rules.push_back({});
            rules.back().understood = false;
            continue;
        }
        const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(ace); // same layout as denied
        install::AccessRule rule;
        // The SID is stored inside the entry and begins at SidStart, so the address of that field
        // is the SID's address.
        rule.sid = sidText(const_cast<DWORD *>(&allowed->SidStart));
        rule.mask = allowed->Mask;
        rule.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
        rule.inheritOnly = header->AceFlags & INHERIT_ONLY_ACE;
        rule.toNewFolders = header->AceFlags & CONTAINER_INHERIT_ACE;
        rule.toNewFiles = header->AceFlags & OBJECT_INHERIT_ACE;
        rules.push_back(rule);
    }
    return rules;
}

} // namespace

std::wstring inFolder(std::wstring folder, const std::wstring &name)
{
    folder = withoutTrailingSlash(std::move(folder));
    return folder + L'\\' + name;
}

std::wstring withoutTrailingSlash(std::wstring path)
{
    // Stops at three characters because "C:\" must keep its backslash: "C:" alone means the
    // current folder of that drive. "C:\Data\\" becomes "C:\Data".
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

std::wstring systemText(DWORD error)
{
    // The system allocates the buffer and writes its address here, which is why the address of
    // `text` is passed under a cast. Without a message for the code it stays null, and the number
    // is shown instead.
    wchar_t *text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring result = text ? text : L"error " + std::to_wstring(error);
    ::LocalFree(text);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r'))
        result.pop_back();
    return result;
}

void enablePrivileges()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    // One call for each privilege, so a name that cannot be looked up does not hold back the
    // others. The call only switches on what the token already has, and the change lasts for the
    // whole process.
    for (const wchar_t *name :
         {L"SeBackupPrivilege", L"SeRestorePrivilege", L"SeTakeOwnershipPrivilege"}) {
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
            ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    ::CloseHandle(token);
}

Found openAt(const std::wstring &path, DWORD access)
{
    Found found;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Where the entry's rights refuse `access`: what moving it aside needs, DELETE only
    // where it was asked for.
    const DWORD moving = (access & DELETE) | FILE_READ_ATTRIBUTES;
    // Only a refusal of access leads to the next, smaller request; a missing entry or a sharing
    // conflict ends the loop at once. A later success also resets `error`, so ERROR_SUCCESS does
    // not tell the caller that the handle has all of `access`.
    for (const DWORD asked : {access, DWORD(moving | READ_CONTROL), moving}) {
        // Shared for all but deletion: nobody renames or deletes it while it is held.
        found.handle = winfile::openEntry(path, asked, FILE_SHARE_READ | FILE_SHARE_WRITE);
        found.error = found.handle.valid() ? ERROR_SUCCESS : ::GetLastError();
        if (found.error != ERROR_ACCESS_DENIED)
            break;
    }
    if (found.handle.valid()) {
        // Where the entry itself is: its folder as the system reaches it, and its name.
        const std::wstring clean = withoutTrailingSlash(path);
        const std::size_t slash = clean.find_last_of(L'\\');
        // Stays empty where the path has no backslash or its parent cannot be opened or named;
        // describe then reports a link.
        std::wstring expected;
        if (slash != std::wstring::npos) {
            // For "C:\Data" the backslash is at index 2 and the parent would be "C:", the drive's
            // current folder, so the root's backslash is put back.
            const std::wstring parent = clean.substr(0, slash) + (slash == 2 ? L"\\" : L"");
            // Its parent as the system reaches it, links and all.
            const Handle folder =
                winfile::openEntry(parent, FILE_READ_ATTRIBUTES, winfile::ShareAll, true);
            const std::wstring reached =
                folder.valid() ? winfile::finalPath(folder.get()) : std::wstring();
            if (!reached.empty())
                expected = inFolder(reached, clean.substr(slash + 1));
        }
        describe(found, attributes, expected);
    } else if (found.error != ERROR_FILE_NOT_FOUND && found.error != ERROR_PATH_NOT_FOUND)
        found.facts.exists = true; // there, but not to be opened
    return found;
}

Found openIn(const Handle &folder, const std::wstring &folderPath, const std::wstring &name,
             DWORD access)
{
    Found found;
    // One attempt with exactly `access`; unlike openAt, there is no falling back to fewer rights.
    found.error = createRelative(folder, name, access, OpenExisting, 0, found.handle);
    if (found.handle.valid()) {
        // The expected path comes from the folder's handle, not from `folderPath`, which serves
        // only to read the attributes as the path shows them.
        const std::wstring reached = winfile::finalPath(folder.get());
        describe(found, ::GetFileAttributesW(inFolder(folderPath, name).c_str()),
                 reached.empty() ? std::wstring() : inFolder(reached, name));
    } else if (found.error != ERROR_FILE_NOT_FOUND && found.error != ERROR_PATH_NOT_FOUND)
        found.facts.exists = true;
    return found;
}

DWORD createIn(const Handle &folder, const std::wstring &name, const std::string &content,
               std::wstring *identity)
{
    Handle file;
    // DELETE is asked for along with writing so that a file whose content could not be written can
    // be removed again through this same handle.
    const DWORD error =
        createRelative(folder, name, GENERIC_WRITE | DELETE, CreateNew, NonDirectory, file);
    if (error != ERROR_SUCCESS)
        return error;
    DWORD written = 0;
    if (!::WriteFile(file.get(), content.data(), DWORD(content.size()), &written, nullptr) ||
        written != content.size() || !::FlushFileBuffers(file.get())) {
        // Read before deleteEntry, whose own calls may change the last error. A short write may
        // leave no error set at all, hence the fallback to ERROR_WRITE_FAULT.
        const DWORD failed = ::GetLastError();
        deleteEntry(file);
        return failed != ERROR_SUCCESS ? failed : ERROR_WRITE_FAULT;
    }
    // Taken while the handle is still open, so it belongs to the file just made and not to
    // whatever bears the name later.
    if (identity)
        *identity = identityText(file);
    return ERROR_SUCCESS;
}

std::vector<std::wstring> namesIn(const Handle &folder)
{
    std::vector<std::wstring> names;
    // The entries hold 64-bit fields and are read in place, so the buffer has to be aligned to 8.
    alignas(8) char buffer[16384];
    // The first call restarts the listing, even on a handle that was listed before; later calls
    // continue it. Repeating the restart would return the first names forever.
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (::GetFileInformationByHandleEx(folder.get(), kind, buffer, sizeof buffer)) {
        kind = FileIdBothDirectoryInfo;
        for (std::size_t offset = 0;;) {
            const auto *entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(buffer + offset);
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                names.push_back(name);
            if (entry->NextEntryOffset == 0)
                break;
            // The offset counts from the current entry, not from the start of the buffer, and 0
            // marks the last entry in this buffer.
            offset += entry->NextEntryOffset;
        }
    }
    return names;
}

bool readUpTo(const Handle &file, std::size_t limit, std::string &content)
{
    // One byte more than allowed, to tell a full file from one that is too long without reading it
    // all. With a limit of 4, a file of 4 bytes gives 4 and true, one of 9 bytes gives 5 and
    // false.
    content.assign(limit + 1, '\0');
    std::size_t total = 0;
    while (total < content.size()) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), content.data() + total, DWORD(content.size() - total), &got,
                        nullptr))
            return false;
        if (got == 0)
            break;
        total += got;
    }
    content.resize(total);
    return total <= limit;
}

bool renameTo(const Handle &entry, const std::wstring &path)
{
    // The prefix puts the absolute path in the form the native file calls expect.
    return winfile::renameTo(entry.get(), L"\\??\\" + path, false);
}

bool deleteEntry(const Handle &entry)
{
    return winfile::deleteEntry(entry.get());
}

std::wstring ownerOf(const Handle &entry)
{
    return winfile::ownerOf(entry.get());
}

namespace
{

// The parts of an entry's security that the descriptor names: its access list always, its
// owner and group where it names them (a file keeps its owner otherwise).
SECURITY_INFORMATION partsNamed(PSECURITY_DESCRIPTOR descriptor)
{
    // The pointers stay null for parts the text leaves out. "D:AI..." from dataFileRights selects
    // the access list alone, while "O:BAG:SYD:PAI..." from dataFolderRights selects all three.
    PSID owner = nullptr, group = nullptr;
    BOOL defaulted = FALSE;
    ::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    ::GetSecurityDescriptorGroup(descriptor, &group, &defaulted);
    return DACL_SECURITY_INFORMATION | (owner ? OWNER_SECURITY_INFORMATION : 0) |
           (group ? GROUP_SECURITY_INFORMATION : 0);
}

} // namespace

std::wstring rightsNow(const Handle &entry, const std::wstring &rights)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(rights.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return {};
    const SECURITY_INFORMATION parts = partsNamed(descriptor);
    ::LocalFree(descriptor);
    // The first call has no buffer and is meant to fail; it only reports the size needed. A size
    // still at 0 means the security cannot be read.
    DWORD size = 0;
    ::GetKernelObjectSecurity(entry.get(), parts, nullptr, 0, &size);
    std::vector<char> now(size);
    if (size == 0 || !::GetKernelObjectSecurity(entry.get(), parts, now.data(), size, &size))
        return {};
    wchar_t *text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(now.data(), SDDL_REVISION_1, parts,
                                                                &text, nullptr))
        return {};
    const std::wstring result = text;
    ::LocalFree(text);
    return result;
}

std::wstring identityText(const Handle &entry)
{
    winfile::FileIdentity identity;
    if (!entry.valid() || !winfile::identityOf(entry.get(), identity))
        return {};
    // 16 digits for the volume, a dash, 32 digits for 16 id bytes and the terminator: 50
    // characters. Each swprintf below writes a terminator that the next one overwrites.
    wchar_t text[2 * 8 + 1 + 2 * 16 + 1];
    int at = swprintf(text, 18, L"%016llx-", identity.volume);
    for (const unsigned char byte : identity.id)
        at += swprintf(text + at, 3, L"%02x", unsigned(byte));
    return text;
}

DWORD setRights(const Handle &entry, const std::wstring &rights, std::function<void()> *undo)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(rights.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return ::GetLastError();
    const SECURITY_INFORMATION parts = partsNamed(descriptor);
    if (undo) {
        DWORD size = 0;
        ::GetKernelObjectSecurity(entry.get(), parts, nullptr, 0, &size);
        // Shared because std::function copies what it holds, and each copy of the step needs the
        // old descriptor.
        auto old = std::make_shared<std::vector<char>>(size);
        if (size > 0 && ::GetKernelObjectSecurity(entry.get(), parts, old->data(), size, &size)) {
            // The step keeps the bare handle and does not own it, so it has to run before `entry`
            // is closed. Where the old rights cannot be read, `undo` is left as it was.
            const HANDLE handle = entry.get();
            *undo = [handle, parts, old] { ::SetKernelObjectSecurity(handle, parts, old->data()); };
        }
    }
    // Set on this handle alone: nothing is passed on to the entries inside by their paths.
    const DWORD error = ::SetKernelObjectSecurity(entry.get(), parts, descriptor)
                            ? ERROR_SUCCESS
                            : ::GetLastError();
    ::LocalFree(descriptor);
    return error;
}

std::vector<install::FolderFacts> wayTo(const std::wstring &folder)
{
    std::vector<install::FolderFacts> way;
    std::wstring path = withoutTrailingSlash(folder);
    // "C:\Program Files\App" gives itself, then "C:\Program Files", then "C:"; the last has no
    // backslash left, which ends the loop. A start at "C:\" ends by its length of 3.
    for (;;) {
        install::FolderFacts facts;
        facts.path = path;
        const std::wstring opened = path.size() == 2 ? path + L'\\' : path; // "C:" is "C:\"
        const Handle entry =
            winfile::openEntry(opened, READ_CONTROL | FILE_READ_ATTRIBUTES, winfile::ShareAll);
        if (entry.valid()) {
            facts.exists = true;
            const DWORD attributes = ::GetFileAttributesW(opened.c_str());
            const DWORD own = winfile::attributesOf(entry.get());
            facts.link = (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT)) ||
                         (attributes != INVALID_FILE_ATTRIBUTES &&
                          (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
            PSID owner = nullptr;
            PACL dacl = nullptr;
            PSECURITY_DESCRIPTOR descriptor = nullptr;
            // `owner` and `dacl` point into `descriptor`, so both are turned into own copies
            // before it is freed. Where the call fails the owner stays empty, and
            // installFolderProblem reports that it cannot be read.
            if (::GetSecurityInfo(entry.get(), SE_FILE_OBJECT,
                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                  nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS) {
                facts.owner = sidText(owner);
                facts.rules = rulesOf(dacl);
                ::LocalFree(descriptor);
            }
        } else {
            const DWORD error = ::GetLastError();
            // A folder that is there but cannot be read is judged as one nobody trusts.
            facts.exists = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        }
        way.push_back(facts);
        const std::size_t slash = path.find_last_of(L'\\');
        if (slash == std::wstring::npos || path.size() <= 3)
            break;
        path = path.substr(0, slash);
    }
    return way;
}
