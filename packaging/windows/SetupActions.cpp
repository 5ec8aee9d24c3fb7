// The installer's own steps, which Windows Installer has no table for: checking the
// administrator's settings before anything changes, laying the administrator's link to
// the data file, and taking it away again. Windows calls only: this library runs inside
// Windows Installer, as SYSTEM for the steps that change the machine.

#include <windows.h>

#include <aclapi.h>
#include <msi.h>
#include <msiquery.h>
#include <sddl.h>

#include <string>
#include <vector>

namespace
{

const wchar_t FileName[] = L"cardtype.txt";
const wchar_t *const Tokens[] = {L"NI", L"EXACQ", L"MNI"};

std::wstring property(MSIHANDLE install, const wchar_t *name)
{
    DWORD size = 0;
    wchar_t none[1] = L"";
    if (::MsiGetPropertyW(install, name, none, &size) != ERROR_MORE_DATA)
        return {};
    std::wstring value(size + 1, L'\0');
    size = DWORD(value.size());
    if (::MsiGetPropertyW(install, name, value.data(), &size) != ERROR_SUCCESS)
        return {};
    value.resize(size);
    return value;
}

// Tells Windows Installer (its log, and the administrator where it shows a UI) `text`.
void say(MSIHANDLE install, INSTALLMESSAGE kind, const std::wstring &text)
{
    PMSIHANDLE record = ::MsiCreateRecord(1);
    ::MsiRecordSetStringW(record, 0, text.c_str());
    ::MsiProcessMessage(install, INSTALLMESSAGE(kind | MB_OK), record);
}

UINT fail(MSIHANDLE install, const std::wstring &text)
{
    say(install, INSTALLMESSAGE_ERROR, text);
    return ERROR_INSTALL_FAILURE;
}

std::wstring systemText(DWORD error)
{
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

// The deferred steps' data: fields separated by '|', which no path holds.
std::vector<std::wstring> fields(MSIHANDLE install)
{
    std::vector<std::wstring> result(1);
    for (const wchar_t c : property(install, L"CustomActionData")) {
        if (c == L'|')
            result.emplace_back();
        else
            result.back() += c;
    }
    return result;
}

std::wstring inFolder(std::wstring folder, const std::wstring &name)
{
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder + name;
}

DWORD attributesOf(const std::wstring &path)
{
    return ::GetFileAttributesW(path.c_str());
}

bool exists(const std::wstring &path)
{
    return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool isLink(const std::wstring &path)
{
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Writes `token` and CR LF, as the program stores a choice, to the new file `path`.
bool writeChoice(const std::wstring &path, const std::wstring &token)
{
    const std::string line = std::string(token.begin(), token.end()) + "\r\n";
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr) &&
                    written == line.size() && ::FlushFileBuffers(file);
    ::CloseHandle(file);
    if (!ok)
        ::DeleteFileW(path.c_str());
    return ok;
}

// The data folder's rights, for the operators' group `group` (a SID string): owned by the
// Administrators; SYSTEM and the Administrators may do anything; everyone reads; the
// group may list the folder, add files and delete or replace any file in it, and read,
// write and delete its files, but neither delete nor rename the folder nor change its
// rights, nor those of the files they made (OW: an owner's rights are only these). None
// inherited from above.
std::wstring dataFolderRights(const std::wstring &group)
{
    return L"O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)"
           L"(A;;0x1200eb;;;" +
           group + L")(A;OIIO;0x13019f;;;" + group + L")(A;OIIO;0x13019f;;;OW)";
}

} // namespace

// Immediate, before anything changes: CARDTYPE is empty or a token; DATAGROUP (a SID or
// a group's name) is a group of this machine or its domain. Sets DATAGROUPSID, which the
// data folder's rights name.
extern "C" __declspec(dllexport) UINT __stdcall CheckSettings(MSIHANDLE install)
{
    const std::wstring card = property(install, L"CARDTYPE");
    bool known = card.empty();
    for (const wchar_t *token : Tokens)
        known = known || card == token;
    if (!known)
        return fail(install, L"CARDTYPE must be NI, EXACQ or MNI, not \"" + card +
                                 L"\". Nothing was installed.");

    const std::wstring group = property(install, L"DATAGROUP");
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    PSID given = nullptr;
    bool found = false;
    SID_NAME_USE use = SidTypeUnknown;
    wchar_t name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    if (::ConvertStringSidToSidW(group.c_str(), &given)) {
        found = ::LookupAccountSidW(nullptr, given, name, &nameSize, domain, &domainSize, &use) &&
                ::CopySid(DWORD(sid.size()), sid.data(), given);
        ::LocalFree(given);
    } else {
        DWORD sidSize = DWORD(sid.size());
        found = !group.empty() && ::LookupAccountNameW(nullptr, group.c_str(), sid.data(), &sidSize,
                                                       domain, &domainSize, &use);
    }
    if (!found || (use != SidTypeGroup && use != SidTypeAlias && use != SidTypeWellKnownGroup))
        return fail(install, L"DATAGROUP \"" + group +
                                 L"\" is no group of this machine or its domain. Nothing was "
                                 L"installed.");
    wchar_t *text = nullptr;
    if (!::ConvertSidToStringSidW(sid.data(), &text))
        return fail(install, L"DATAGROUP \"" + group + L"\": " + systemText(::GetLastError()));
    ::MsiSetPropertyW(install, L"DATAGROUPSID", text);
    ::LocalFree(text);
    return ERROR_SUCCESS;
}

// Deferred, as SYSTEM, once the files are in place. Data: the install folder, the data
// folder, the preset choice, the operators' group's SID. The data folder gets its rights
// (for every file in it too); a card-type file of a layout made by hand goes into the data
// folder first (the choice there wins where both hold one, and the hand-made file is then
// kept beside its old place); a preset is written where no file holds a choice yet; then
// the link, made by SYSTEM, so that the program follows it.
extern "C" __declspec(dllexport) UINT __stdcall LayOut(MSIHANDLE install)
{
    const std::vector<std::wstring> data = fields(install);
    if (data.size() != 4)
        return fail(install, L"The installer's data for laying out the folders is malformed.");
    const std::wstring link = inFolder(data[0], FileName);
    const std::wstring file = inFolder(data[1], FileName);
    const std::wstring rights = dataFolderRights(data[3]);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(rights.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return fail(install,
                    L"The data folder's rights " + rights + L": " + systemText(::GetLastError()));
    PSID owner = nullptr, group = nullptr;
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    ::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    ::GetSecurityDescriptorGroup(descriptor, &group, &defaulted);
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring folder = data[1];
    const DWORD error =
        ::SetNamedSecurityInfoW(folder.data(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                owner, group, dacl, nullptr);
    ::LocalFree(descriptor);
    if (error != ERROR_SUCCESS)
        return fail(install, L"Setting the rights of " + data[1] + L": " + systemText(error));
    say(install, INSTALLMESSAGE_INFO, L"Rights of " + data[1] + L": " + rights);
    if (exists(link) && !isLink(link)) {
        const std::wstring target = exists(file) ? link + L".before-install" : file;
        if (!::MoveFileExW(link.c_str(), target.c_str(),
                           MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
            return fail(install, L"Moving " + link + L" to " + target + L": " +
                                     systemText(::GetLastError()));
        say(install, INSTALLMESSAGE_INFO, L"Moved " + link + L" to " + target);
    }
    if (!data[2].empty() && !exists(file)) {
        if (!writeChoice(file, data[2]))
            return fail(install, L"Writing " + file + L": " + systemText(::GetLastError()));
        say(install, INSTALLMESSAGE_INFO, L"Stored " + data[2] + L" in " + file);
    }
    // A link left by an earlier version is made anew, by SYSTEM.
    if (isLink(link))
        ::DeleteFileW(link.c_str());
    if (!::CreateSymbolicLinkW(link.c_str(), file.c_str(), 0))
        return fail(install, L"Making the link " + link + L": " + systemText(::GetLastError()));
    return ERROR_SUCCESS;
}

// Deferred, as SYSTEM, on removal, before the files go. Data: the install folder, the
// data folder, PURGEDATA. Takes the link away; with PURGEDATA=1 also the stored choice,
// the program's own leftovers and the data folder where nothing else is in it. Never fails
// a removal: what it cannot remove it names in the log.
extern "C" __declspec(dllexport) UINT __stdcall TakeAway(MSIHANDLE install)
{
    const std::vector<std::wstring> data = fields(install);
    if (data.size() != 3)
        return ERROR_SUCCESS;
    const std::wstring link = inFolder(data[0], FileName);
    if (isLink(link) && !::DeleteFileW(link.c_str()))
        say(install, INSTALLMESSAGE_INFO, L"Kept " + link + L": " + systemText(::GetLastError()));
    if (data[2] != L"1")
        return ERROR_SUCCESS;
    // The stored choice, and what killed saves left: the name's own pattern only.
    std::vector<std::wstring> names = {FileName};
    WIN32_FIND_DATAW found = {};
    const HANDLE search =
        ::FindFirstFileW(inFolder(data[1], L".cardtype.txt.verloom-*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            names.emplace_back(found.cFileName);
        while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    for (const std::wstring &name : names) {
        const std::wstring path = inFolder(data[1], name);
        if (exists(path) && !::DeleteFileW(path.c_str()))
            say(install, INSTALLMESSAGE_INFO,
                L"Kept " + path + L": " + systemText(::GetLastError()));
    }
    if (exists(data[1]) && !::RemoveDirectoryW(data[1].c_str()))
        say(install, INSTALLMESSAGE_INFO,
            L"Kept " + data[1] + L": " + systemText(::GetLastError()));
    return ERROR_SUCCESS;
}
