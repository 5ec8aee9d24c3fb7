// The installer's own steps, which Windows Installer has no table for: checking the
// administrator's settings before anything changes, laying out the data folder and the
// administrator's link to the data file, and taking them away again. Windows calls only:
// this library runs inside Windows Installer, as SYSTEM for the steps that change the
// machine, and these act only through handles on folders they made or verified (see
// FolderSteps.h); what they decide is in InstallRules.

#include "CardFacts.h"
#include "FolderSteps.h"
#include "InstallRules.h"

#include <windows.h>

#include <msi.h>
#include <msiquery.h>
#include <sddl.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace
{

const std::wstring FileName = install::wide(cardfile::FileName);
const std::wstring BeforeInstall = install::keptHandMadeName(1);
// A hand-made card-type file larger than this is no card-type file: it is left alone.
constexpr std::size_t HandMadeLimit = 64 * 1024;

// Rights on the data folder: what laying it out, moving entries in and out of it and
// setting its rights need.
constexpr DWORD FolderAccess = READ_CONTROL | WRITE_DAC | WRITE_OWNER | DELETE |
                               FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE |
                               FILE_READ_ATTRIBUTES;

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

void log(MSIHANDLE install, const std::wstring &text)
{
    say(install, INSTALLMESSAGE_INFO, L"Verloom: " + text);
}

// A refusal or failure: its line in the log begins "Verloom: " as every line of ours does,
// so that after a 1603 an administrator finds the reason among Windows Installer's own.
UINT fail(MSIHANDLE install, const std::wstring &text)
{
    say(install, INSTALLMESSAGE_ERROR, L"Verloom: " + text);
    return ERROR_INSTALL_FAILURE;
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

std::wstring joined(const std::vector<std::wstring> &parts)
{
    std::wstring result;
    for (const std::wstring &part : parts)
        result += (result.empty() ? L"" : L"|") + part;
    return result;
}

// A name beside `path` that nothing uses yet: `path` and `suffix`, then a number where
// needed.
std::wstring freeName(const std::wstring &path, const std::wstring &suffix)
{
    for (int n = 1; n < 1000; ++n) {
        const std::wstring name = path + suffix + (n == 1 ? L"" : L"-" + std::to_wstring(n));
        if (::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES &&
            ::GetLastError() == ERROR_FILE_NOT_FOUND)
            return name;
    }
    return {};
}

std::wstring timestamp()
{
    SYSTEMTIME now = {};
    ::GetSystemTime(&now);
    wchar_t text[32];
    swprintf(text, 32, L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    return text;
}

// The layout's journal (install::JournalEntry) in the registry value LayOutJournal beside
// the remembered group, in HKLM, which only administrators and SYSTEM may change.
constexpr wchar_t VerloomKey[] = L"Software\\Ostrel\\Verloom";
constexpr wchar_t JournalValue[] = L"LayOutJournal";

class Journal
{
public:
    // A new journal: what an earlier run left goes (its rollback ran, or will never run).
    explicit Journal(MSIHANDLE install) : install(install) { end(); }
    void note(const install::JournalEntry &entry) { note(std::vector{entry}); }
    // Several steps in one write (one for each file of a folder would write the journal
    // once per file).
    void note(const std::vector<install::JournalEntry> &entries)
    {
        for (const install::JournalEntry &entry : entries)
            lines.push_back(install::journalLine(entry));
        std::wstring data;
        for (const std::wstring &line : lines)
            data += line + L'\0';
        data += L'\0';
        HKEY key = nullptr;
        LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, VerloomKey, 0, nullptr, 0,
                                           KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr);
        if (status == ERROR_SUCCESS) {
            status = ::RegSetValueExW(key, JournalValue, 0, REG_MULTI_SZ,
                                      reinterpret_cast<const BYTE *>(data.data()),
                                      DWORD(data.size() * sizeof(wchar_t)));
            ::RegCloseKey(key);
        }
        if (status != ERROR_SUCCESS)
            log(install, L"the journal of this layout cannot be written, so a rollback after a "
                         L"crash cannot repair it: " +
                             systemText(DWORD(status)));
    }
    // The steps are done, or undone: nothing for a rollback to repair. Whether the journal
    // is gone.
    bool end()
    {
        lines.clear();
        return discard();
    }
    static bool discard()
    {
        HKEY key = nullptr;
        LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, VerloomKey, 0,
                                         KEY_SET_VALUE | KEY_WOW64_64KEY, &key);
        if (status == ERROR_SUCCESS) {
            status = ::RegDeleteValueW(key, JournalValue);
            ::RegCloseKey(key);
        }
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    static std::vector<std::wstring> read()
    {
        DWORD size = 0;
        const DWORD flags = RRF_RT_REG_MULTI_SZ | RRF_SUBKEY_WOW6464KEY;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, VerloomKey, JournalValue, flags, nullptr, nullptr,
                           &size) != ERROR_SUCCESS)
            return {};
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        size = DWORD(data.size() * sizeof(wchar_t));
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, VerloomKey, JournalValue, flags, nullptr,
                           data.data(), &size) != ERROR_SUCCESS)
            return {};
        std::vector<std::wstring> lines;
        for (std::size_t at = 0; at < data.size() && data[at] != L'\0';) {
            const std::size_t end = data.find(L'\0', at);
            lines.push_back(data.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

private:
    MSIHANDLE install;
    std::vector<std::wstring> lines;
};

// The steps taken so far, undone in reverse where a later one fails: what was there
// before stays as it was. Each is noted in `journal` (where there is one) too, for a
// rollback after a crash.
class Undo
{
public:
    explicit Undo(Journal *journal = nullptr) : journal(journal) {}
    void add(std::function<void()> step) { steps.push_back(std::move(step)); }
    void note(const install::JournalEntry &entry) { note(std::vector{entry}); }
    void note(const std::vector<install::JournalEntry> &entries)
    {
        if (journal && !entries.empty())
            journal->note(entries);
    }
    void run()
    {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step)
            (*step)();
        steps.clear();
        if (journal)
            journal->end();
    }
    // Drops the steps undone and closes what they held, the journal kept: as the steps'
    // process dying leaves them (for the tests' seam).
    void abandon()
    {
        steps.clear();
        kept.clear();
        journal = nullptr;
    }
    // Keeps `found` open for as long as the steps may need it: until this goes.
    Found *keep(Found found)
    {
        kept.push_back(std::make_unique<Found>(std::move(found)));
        return kept.back().get();
    }

private:
    Journal *journal;
    std::vector<std::function<void()>> steps;
    std::vector<std::unique_ptr<Found>> kept;
};

// Copies the regular file open as `file` into the held data folder: as the card-type file
// where none is there, else under the first free name of the form
// cardtype.txt.before-install[-N]. `undo` gets its removal. The name it got, or empty.
std::wstring copyIntoDataFolder(MSIHANDLE install, const Handle &file, const std::wstring &from,
                                const Handle &folder, const std::wstring &folderPath, Undo &undo)
{
    std::string content;
    if (!readUpTo(file, HandMadeLimit, content)) {
        log(install,
            from + L" cannot be read, or is larger than a card-type file: left where it is");
        return {};
    }
    std::vector<std::wstring> names = {FileName};
    for (int n = 1; n < 100; ++n)
        names.push_back(install::keptHandMadeName(n));
    for (const std::wstring &name : names) {
        std::wstring identity;
        const DWORD error = createIn(folder, name, content, &identity);
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            continue;
        if (error != ERROR_SUCCESS) {
            fail(install, L"Copying " + from + L" into " + folderPath + L": " + systemText(error));
            return {};
        }
        const std::wstring path = inFolder(folderPath, name);
        undo.note({install::JournalStep::MadeFile, path, {}, identity, {}});
        undo.add([&folder, folderPath, name] {
            const Found made = openIn(folder, folderPath, name, DELETE | FILE_READ_ATTRIBUTES);
            if (made.handle.valid() && !made.facts.handleIsLink && !made.facts.pathSaysLink)
                deleteEntry(made.handle);
        });
        return name;
    }
    fail(install, L"Copying " + from + L": " + folderPath + L" has no free name for it.");
    return {};
}

// The data folder, laid out and held: found as an earlier install left it, or made anew
// with its rights given at creation, what stood there before moved aside. `before` is the
// operators' group the last install gave. The folder's handle, which `undo` holds until it
// goes; null where it failed (the reason is told).
const Handle *holdDataFolder(MSIHANDLE install, const std::wstring &path, const std::wstring &group,
                             const std::wstring &before, const std::wstring &installer, Undo &undo)
{
    const std::wstring rights = install::dataFolderRights(group);
    // Held without DELETE first: a folder that is kept is neither renamed nor deleted, and
    // a user who holds it open (without sharing its deletion) blocks nothing.
    Found found = openAt(path, FolderAccess & ~DWORD(DELETE));
    const install::FolderStep step = install::dataFolderStep(found.facts, installer);
    const auto heldOpen = [&](DWORD error) {
        if (error != ERROR_SHARING_VIOLATION)
            return false;
        fail(install, path + L" is held open by another program (a sharing violation): " +
                          systemText(error) +
                          L" Close the programs that use it, or sign the users out, then "
                          L"install again. Nothing was installed.");
        return true;
    };
    if (heldOpen(found.error))
        return nullptr;
    if (step == install::FolderStep::Refuse) {
        fail(install, path + L" is a link that this system follows even when asked not to. "
                             L"Remove it, then install again. Nothing was installed.");
        return nullptr;
    }
    if (step == install::FolderStep::MoveAside) {
        // Opened again for DELETE, which the first handle does not share: that one goes
        // first, and the entry opened now must be the very one judged.
        winfile::FileIdentity judged;
        const bool known = found.handle.valid() && winfile::identityOf(found.handle.get(), judged);
        found.handle = Handle();
        Found movable = openAt(path, DELETE | FILE_READ_ATTRIBUTES);
        if (heldOpen(movable.error))
            return nullptr;
        winfile::FileIdentity now;
        if (known && movable.handle.valid() &&
            (!winfile::identityOf(movable.handle.get(), now) || !(now == judged) ||
             install::dataFolderStep(movable.facts, installer) != install::FolderStep::MoveAside)) {
            fail(install, path + L" changed while it was looked at. Nothing was installed.");
            return nullptr;
        }
        const std::wstring aside = freeName(path, install::MovedAsideMarker + timestamp());
        if (!aside.empty())
            undo.note(
                {install::JournalStep::MovedAside, path, aside, identityText(movable.handle), {}});
        if (aside.empty() || !movable.handle.valid() || !renameTo(movable.handle, aside)) {
            fail(install,
                 L"Moving aside " + path + L", which the installer did not make: " +
                     systemText(movable.handle.valid() ? ::GetLastError() : movable.error) +
                     L". Nothing was installed.");
            return nullptr;
        }
        log(install, L"moved aside " + path + L" (owner " +
                         (found.facts.owner.empty() ? L"unknown" : found.facts.owner) +
                         (found.facts.handleIsLink ? L", a link or junction" : L"") + L") to " +
                         aside + L", untouched");
        const Found *held = undo.keep(std::move(movable));
        undo.add([held, path] { renameTo(held->handle, path); });
    }
    if (step != install::FolderStep::Keep) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(rights.c_str(), SDDL_REVISION_1,
                                                                    &descriptor, nullptr)) {
            fail(install, L"The data folder's rights: " + systemText(::GetLastError()));
            return nullptr;
        }
        SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
        const bool made = ::CreateDirectoryW(path.c_str(), &attributes);
        const DWORD error = ::GetLastError();
        ::LocalFree(descriptor);
        if (!made) {
            fail(install,
                 L"Making " + path + L": " + systemText(error) + L". Nothing was installed.");
            return nullptr;
        }
        log(install, L"made " + path + L" with its rights");
        found = openAt(path, FolderAccess);
        undo.note({install::JournalStep::MadeFolder, path, {}, identityText(found.handle), {}});
        if (install::dataFolderStep(found.facts, installer) != install::FolderStep::Keep) {
            fail(install, path + L" changed while it was made. Nothing was installed.");
            return nullptr;
        }
    }
    // Held by the undo steps from here on: whatever fails later, they act through it.
    const Found *held = undo.keep(std::move(found));
    if (step != install::FolderStep::Keep) {
        // Undone through its handle: first out of the way, so that a folder moved aside can
        // come back, then gone once the handle closes (where nothing is left in it).
        const std::wstring away = freeName(path, install::FailedInstallMarker + timestamp());
        undo.add([held, away] {
            if (!away.empty())
                renameTo(held->handle, away);
            deleteEntry(held->handle);
        });
    }
    std::function<void()> restore;
    undo.note({install::JournalStep::Rights,
               path,
               {},
               identityText(held->handle),
               rightsNow(held->handle, rights)});
    const DWORD error = setRights(held->handle, rights, &restore);
    if (error != ERROR_SUCCESS) {
        fail(install, L"Setting the rights of " + path + L": " + systemText(error));
        return nullptr;
    }
    if (restore)
        undo.add(restore);
    log(install, L"rights of " + path + L": " + rights);
    if (!install::regrantsFiles(step, before, group))
        return &held->handle;
    // A new operators' group: the files already there get what a new file inherits. Links,
    // folders and files with another name elsewhere are left alone. All of them are noted
    // in one write first.
    std::vector<const Found *> regranted;
    std::vector<install::JournalEntry> notes;
    for (const std::wstring &name : namesIn(held->handle)) {
        const Found *entry =
            undo.keep(openIn(held->handle, path, name,
                             READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES));
        if (!entry->handle.valid() || !install::regrantsFile(entry->facts)) {
            if (entry->handle.valid() && !entry->facts.directory && entry->facts.links != 1)
                log(install, L"left the rights of " + inFolder(path, name) +
                                 L" alone: it has another name elsewhere (a hard link), or its "
                                 L"names cannot be counted");
            continue;
        }
        regranted.push_back(entry);
        notes.push_back({install::JournalStep::Rights,
                         inFolder(path, name),
                         {},
                         identityText(entry->handle),
                         rightsNow(entry->handle, install::dataFileRights(group))});
    }
    undo.note(notes);
    for (const Found *entry : regranted) {
        std::function<void()> restoreFile;
        if (setRights(entry->handle, install::dataFileRights(group), &restoreFile) ==
                ERROR_SUCCESS &&
            restoreFile)
            undo.add(restoreFile);
    }
    return &held->handle;
}

// Turns on Windows' redirection guard for this process, where the system offers it: as
// SYSTEM, the steps then follow no junction or mount point a user made (Windows 11 and
// Server 2022 with their 2022 updates, and later).
void guardRedirection(MSIHANDLE install)
{
    // PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY, whose EnforceRedirectionTrust is bit 0;
    // ProcessRedirectionTrustPolicy is 16. Not in every SDK's headers, so spelled here.
    struct {
        DWORD flags;
    } policy = {1};
    using SetPolicy = BOOL(WINAPI *)(PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);
    const auto set = reinterpret_cast<SetPolicy>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetProcessMitigationPolicy")));
    if (set && set(PROCESS_MITIGATION_POLICY(16), &policy, sizeof policy))
        log(install, L"the redirection guard is on");
    else
        log(install, L"this system offers no redirection guard: " + systemText(::GetLastError()));
}

// Forgets the operators' group the installs were given (a purge removed what it protected):
// the registry value that outlives a removal for as long as the data folder does.
void forgetGroup(MSIHANDLE install)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Ostrel\\Verloom", 0,
                        KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    const LSTATUS status = ::RegDeleteValueW(key, L"DataGroup");
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        log(install, L"kept the remembered group: " + systemText(DWORD(status)));
}

} // namespace

// Immediate, before anything changes, on every run. Decides what this run acts on (an
// install takes the administrator's settings, a repair only what the install decided,
// a removal PURGEDATA alone), checks it, and hands it to the deferred steps (LayOut,
// TakeAway) as their data; sets DATAGROUPSID and LAIDOUTBY, which the registry keeps.
extern "C" __declspec(dllexport) UINT __stdcall CheckSettings(MSIHANDLE install)
{
    const install::RunKind kind =
        install::runKind(!property(install, L"Installed").empty(), property(install, L"REMOVE"));
    const install::Settings settings =
        install::settingsFor(kind,
                             {property(install, L"DATAGROUP"), property(install, L"CARDTYPE"),
                              property(install, L"PURGEDATA")},
                             property(install, L"REMEMBEREDGROUP"));
    if (!settings.ignored.empty())
        log(install, L"ignored " + settings.ignored +
                         L": a repair or removal keeps what the install decided");
    const std::wstring installFolder = withoutTrailingSlash(property(install, L"INSTALLFOLDER"));
    const std::wstring dataFolder = withoutTrailingSlash(property(install, L"DATAFOLDER"));
    // The administrator whose install laid the folders out: trusted with folders they own.
    // (AdminUser says whether UserSID is an administrator: MSIUSEREALADMINDETECTION is set.)
    const std::wstring installer = install::trustedInstaller(
        kind, property(install, L"UserSID"), !property(install, L"AdminUser").empty(),
        property(install, L"REMEMBEREDLAYOUTBY"));
    // The one data folder, whatever a command line gave: the steps run as SYSTEM act on it.
    const std::wstring dataProblem = install::dataFolderProblem(
        dataFolder, withoutTrailingSlash(property(install, L"CommonAppDataFolder")));
    if (!dataProblem.empty())
        return fail(install,
                    dataProblem + (kind == install::RunKind::Removal ? L" Nothing was removed."
                                                                     : L" Nothing was installed."));

    if (kind == install::RunKind::Removal) {
        ::MsiSetPropertyW(
            install, L"TakeAway",
            joined({installFolder, dataFolder, settings.purge ? L"1" : L"0", installer}).c_str());
        return ERROR_SUCCESS;
    }
    if (!install::isPresetChoice(settings.card))
        return fail(install, L"CARDTYPE must be " + install::presetChoicesText() + L", not \"" +
                                 settings.card + L"\". Nothing was installed.");

    // The group's SID: looked up on an install, taken as remembered on a repair (a
    // domain's group may not be reachable then).
    std::wstring sid;
    if (settings.lookUpGroup) {
        std::vector<BYTE> buffer(SECURITY_MAX_SID_SIZE);
        PSID given = nullptr;
        bool looked = false;
        SID_NAME_USE use = SidTypeUnknown;
        wchar_t name[256], domain[256];
        DWORD nameSize = 256, domainSize = 256;
        const bool asSid = ::ConvertStringSidToSidW(settings.group.c_str(), &given);
        if (asSid) {
            const bool copied = ::CopySid(DWORD(buffer.size()), buffer.data(), given);
            looked = copied && ::LookupAccountSidW(nullptr, given, name, &nameSize, domain,
                                                   &domainSize, &use);
            ::LocalFree(given);
            if (!copied)
                return fail(install, L"DATAGROUP \"" + settings.group +
                                         L"\" is no SID. Nothing was installed.");
        } else {
            DWORD sidSize = DWORD(buffer.size());
            looked = !settings.group.empty() &&
                     ::LookupAccountNameW(nullptr, settings.group.c_str(), buffer.data(), &sidSize,
                                          domain, &domainSize, &use);
        }
        const install::GroupFound found =
            !looked ? install::GroupFound::Nothing
            : (use == SidTypeGroup || use == SidTypeAlias || use == SidTypeWellKnownGroup)
                ? install::GroupFound::Group
                : install::GroupFound::NotAGroup;
        const std::wstring lookup = install::groupLookupProblem(settings.group, asSid, found);
        if (!lookup.empty())
            return fail(install, lookup + L" Nothing was installed.");
        sid = sidText(buffer.data());
        if (found == install::GroupFound::Nothing)
            log(install, L"DATAGROUP " + sid +
                             L" cannot be looked up on this PC now: taken as the SID given");
        const std::wstring refused = install::refusedGroupReason(sid);
        if (!refused.empty())
            return fail(install, L"DATAGROUP \"" + settings.group + L"\" (" + sid +
                                     L") may not change the stored choice: " + refused +
                                     L" Name a group of named accounts, such as Users. Nothing "
                                     L"was installed.");
    } else {
        sid = settings.group;
    }

    // The program's folder: only administrators may change what runs from it.
    const std::wstring problem = install::installFolderProblem(wayTo(installFolder), installer);
    if (!problem.empty())
        return fail(install, L"INSTALLFOLDER " + installFolder + L": " + problem +
                                 L" Any user could then replace the program. Choose a folder "
                                 L"only administrators may change, such as one in Program "
                                 L"Files. Nothing was installed.");

    ::MsiSetPropertyW(install, L"DATAGROUPSID", sid.c_str());
    ::MsiSetPropertyW(install, L"LAIDOUTBY", installer.c_str());
    ::MsiSetPropertyW(install, L"RepairLayOut", joined({installFolder, dataFolder}).c_str());
    ::MsiSetPropertyW(install, L"LayOut",
                      joined({installFolder, dataFolder, settings.card, sid, installer,
                              property(install, L"REMEMBEREDGROUP")})
                          .c_str());
    return ERROR_SUCCESS;
}

// Deferred, as SYSTEM, the last step before the install is committed. Data: the install
// folder, the data folder, the preset choice, the operators' group's SID, the installing
// administrator's SID (empty where none is trusted), the group the last install gave. In
// this order, each undone where a later one fails:
//  1. the install folder is held and checked again (only administrators may change it);
//  2. the data folder is held: kept where an earlier install made it, else made anew with
//     its rights, whatever stood there moved aside under a name the log gives; its rights
//     are set through the handle, and where the group changed its files (those with no
//     other name) get what a new file inherits;
//  3. a hand-made card-type file in the install folder is copied into the data folder (the
//     choice there wins where both hold one: the hand-made one is then kept as
//     cardtype.txt.before-install);
//  4. a preset choice is written where no file holds a choice yet;
//  5. what stood at the link's name (the hand-made file, an earlier link) is moved aside,
//     the link made by SYSTEM, and only then what was moved aside deleted.
extern "C" __declspec(dllexport) UINT __stdcall LayOut(MSIHANDLE install)
{
    const std::vector<std::wstring> data = fields(install);
    if (data.size() != 6)
        return fail(install, L"The installer's data for laying out the folders is malformed.");
    const std::wstring &installPath = data[0], &dataPath = data[1], &card = data[2],
                       &group = data[3], &installer = data[4], &before = data[5];
    enablePrivileges();
    guardRedirection(install);
    Journal journal(install);
    Undo undo(&journal);
    const auto failed = [&](const std::wstring &text) {
        undo.run();
        return fail(install, text);
    };

    const Found program = openAt(installPath, FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE |
                                                  READ_CONTROL | FILE_READ_ATTRIBUTES);
    const std::wstring problem = install::installFolderProblem(wayTo(installPath), installer);
    if (!program.handle.valid() || !program.facts.directory || !problem.empty())
        return failed(L"INSTALLFOLDER " + installPath + L": " +
                      (problem.empty() ? systemText(program.error) : problem) +
                      L" Nothing was installed.");

    // What stands at the link's name, looked at before anything changes.
    const std::wstring linkPath = inFolder(installPath, FileName);
    Found standing = openIn(program.handle, installPath, FileName,
                            DELETE | FILE_READ_DATA | FILE_READ_ATTRIBUTES);
    if (standing.facts.exists && !standing.handle.valid())
        return failed(L"Opening " + linkPath + L": " + systemText(standing.error) +
                      L" Nothing was installed.");
    if (standing.facts.pathSaysLink && !standing.facts.handleIsLink)
        return failed(linkPath + L" is a link that this system follows even when asked not to. "
                                 L"Remove it, then install again. Nothing was installed.");
    if (standing.facts.exists && standing.facts.directory && !standing.facts.handleIsLink)
        return failed(linkPath + L" is a folder. Nothing was installed.");

    const Handle *held = holdDataFolder(install, dataPath, group, before, installer, undo);
    if (!held) {
        undo.run();
        return ERROR_INSTALL_FAILURE;
    }
    const Handle &folder = *held;

    if (standing.handle.valid() && !standing.facts.handleIsLink) {
        const std::wstring name =
            copyIntoDataFolder(install, standing.handle, linkPath, folder, dataPath, undo);
        if (name.empty())
            return failed(L"The hand-made " + linkPath +
                          L" could not be kept. Nothing was installed.");
        log(install, L"copied the hand-made " + linkPath + L" to " + inFolder(dataPath, name));
    }
    if (!card.empty()) {
        // The choice as the program stores it: the token (ASCII), then CR LF.
        std::wstring identity;
        const DWORD error = createIn(
            folder, FileName, std::string(card.begin(), card.end()) + cardfile::LineEnd, &identity);
        if (error == ERROR_SUCCESS) {
            log(install, L"stored " + card + L" in " + inFolder(dataPath, FileName));
            undo.note(
                {install::JournalStep::MadeFile, inFolder(dataPath, FileName), {}, identity, {}});
            undo.add([&folder, dataPath] {
                const Found made =
                    openIn(folder, dataPath, FileName, DELETE | FILE_READ_ATTRIBUTES);
                if (made.handle.valid() && !made.facts.handleIsLink && !made.facts.pathSaysLink)
                    deleteEntry(made.handle);
            });
        } else if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return failed(L"Writing " + inFolder(dataPath, FileName) + L": " + systemText(error));
        }
    }

    // What stands at the link's name goes aside, through its own handle, and comes back
    // where the link cannot be made.
    std::wstring aside;
    if (standing.handle.valid()) {
        aside = freeName(linkPath, install::wide(cardfile::ReplacedMarker) + timestamp());
        if (!aside.empty())
            undo.note({install::JournalStep::LinkAside,
                       linkPath,
                       aside,
                       identityText(standing.handle),
                       {}});
        if (aside.empty() || !renameTo(standing.handle, aside))
            return failed(L"Moving " + linkPath + L" aside: " + systemText(::GetLastError()));
        undo.add([&standing, linkPath] { renameTo(standing.handle, linkPath); });
    }
#ifdef VERLOOM_TEST_SEAMS
    // Only in the tests' build: a failure after the hand-made file left its place.
    const char *seam = std::getenv("VERLOOM_TEST_FAIL_LAYOUT");
    if (seam && std::string(seam) == "before-link")
        return failed(L"Failing before the link, as VERLOOM_TEST_FAIL_LAYOUT asks.");
    // ... and left there undone, its handles closed, as a crash of its process leaves it:
    // the rollback repairs it from the journal.
    if (seam && std::string(seam) == "abandon-before-link") {
        undo.abandon();
        return fail(install, L"Abandoning the layout before the link, as "
                             L"VERLOOM_TEST_FAIL_LAYOUT asks.");
    }
#endif
    if (!::CreateSymbolicLinkW(linkPath.c_str(), inFolder(dataPath, FileName).c_str(), 0))
        return failed(L"Making the link " + linkPath + L": " + systemText(::GetLastError()));
    // Noted once made, as the very link: a repair takes away this one and no other.
    undo.note({install::JournalStep::MadeLink,
               linkPath,
               {},
               identityText(openAt(linkPath, FILE_READ_ATTRIBUTES).handle),
               {}});
    log(install, L"made the link " + linkPath + L" to " + inFolder(dataPath, FileName));
    // Laid out: from here on nothing is undone, so the journal goes before what was moved
    // aside does (a repair could not bring that back, and would take its copy away).
    if (!journal.end()) {
        log(install, L"kept " + aside + L": the layout's journal cannot be removed");
        return ERROR_SUCCESS;
    }
    if (standing.handle.valid() && !deleteEntry(standing.handle))
        log(install, L"kept " + aside + L": " + systemText(::GetLastError()));
    return ERROR_SUCCESS;
}

// Rollback, as SYSTEM, scheduled just before LayOut: runs where the install rolls back
// after LayOut began. Where LayOut ended by itself, its steps are done or undone and no
// journal is left; where its process died, this undoes what the journal names, last first,
// each through a handle on the entry noted (the same file identity) and never through a
// link. Data: the install folder, the data folder; the journal acts on nothing else.
extern "C" __declspec(dllexport) UINT __stdcall RepairLayOut(MSIHANDLE install)
{
    const std::vector<std::wstring> data = fields(install);
    const std::vector<std::wstring> journal = Journal::read();
    if (data.size() != 2 || journal.empty())
        return ERROR_SUCCESS;
    enablePrivileges();
    guardRedirection(install);
    const std::vector<install::JournalEntry> plan = install::repairPlan(journal, data[0], data[1]);
    log(install, L"the layout was cut short: repairing " + std::to_wstring(plan.size()) +
                     L" of its " + std::to_wstring(journal.size()) + L" steps");
    // The very entry noted, opened as itself (a link the system followed although asked
    // not to is not).
    const auto same = [](const Found &found, const install::JournalEntry &entry) {
        return found.handle.valid() && !(found.facts.pathSaysLink && !found.facts.handleIsLink) &&
               identityText(found.handle) == entry.identity;
    };
    for (const install::JournalEntry &entry : plan) {
        bool done = false;
        switch (entry.step) {
        case install::JournalStep::MadeLink: {
            const Found link = openAt(entry.path, DELETE | FILE_READ_ATTRIBUTES);
            done = !link.facts.exists ||
                   (same(link, entry) && link.facts.handleIsLink && deleteEntry(link.handle));
            break;
        }
        case install::JournalStep::LinkAside:
        case install::JournalStep::MovedAside: {
            const Found aside = openAt(entry.aside, DELETE | FILE_READ_ATTRIBUTES);
            done =
                !aside.facts.exists || (same(aside, entry) && renameTo(aside.handle, entry.path));
            break;
        }
        case install::JournalStep::MadeFile: {
            const Found made = openAt(entry.path, DELETE | FILE_READ_ATTRIBUTES);
            done = !made.facts.exists ||
                   (same(made, entry) && !made.facts.handleIsLink && deleteEntry(made.handle));
            break;
        }
        case install::JournalStep::Rights: {
            const Found found =
                openAt(entry.path, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES);
            done = same(found, entry) && !found.facts.handleIsLink &&
                   setRights(found.handle, entry.rights, nullptr) == ERROR_SUCCESS;
            break;
        }
        case install::JournalStep::MadeFolder: {
            // Out of the way first, then gone once closed, where nothing is left in it.
            const Found made = openAt(entry.path, FolderAccess);
            if (same(made, entry) && !made.facts.handleIsLink) {
                const std::wstring away =
                    freeName(entry.path, install::FailedInstallMarker + timestamp());
                done = !away.empty() && renameTo(made.handle, away);
                deleteEntry(made.handle);
            } else {
                done = !made.facts.exists;
            }
            break;
        }
        }
        log(install, (done ? L"repaired: " : L"could not repair: ") + install::journalLine(entry));
    }
    Journal::discard();
    return ERROR_SUCCESS;
}

// Deferred, as SYSTEM, on a removal that is no upgrade, before the files go. Data: the
// install folder, the data folder, whether to purge, the installing administrator's SID.
// Takes the link away; moves a hand-made file an earlier version kept in the install
// folder into the data folder; with PURGEDATA=1 also removes the stored choice, what
// killed saves left, the kept hand-made files and the data folder, where nothing else is
// in it. Acts only on a data folder an install laid out, never through a link. Never fails
// a removal: what it cannot remove it names in the log.
extern "C" __declspec(dllexport) UINT __stdcall TakeAway(MSIHANDLE install)
{
    const std::vector<std::wstring> data = fields(install);
    if (data.size() != 4)
        return ERROR_SUCCESS;
    const std::wstring &installPath = data[0], &dataPath = data[1], &installer = data[3];
    const bool purge = data[2] == L"1";
    enablePrivileges();
    guardRedirection(install);

    const Found program =
        openAt(installPath, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES);
    // Deleted only by a purge: else held without DELETE, as a kept folder is.
    const Found folder = openAt(dataPath, purge ? FolderAccess : FolderAccess & ~DWORD(DELETE));
    const bool ours = install::mayPurge(folder.facts, installer);
    if (program.handle.valid() && program.facts.directory && !program.facts.handleIsLink &&
        !program.facts.pathSaysLink) {
        const Found link =
            openIn(program.handle, installPath, FileName, DELETE | FILE_READ_ATTRIBUTES);
        if (link.facts.handleIsLink && !deleteEntry(link.handle))
            log(install,
                L"kept " + inFolder(installPath, FileName) + L": " + systemText(::GetLastError()));
        else if (link.facts.pathSaysLink && !link.facts.handleIsLink)
            log(install, L"kept " + inFolder(installPath, FileName) +
                             L": a link this system follows even when asked not to");
        // An earlier version kept a hand-made file here.
        const Found kept = openIn(program.handle, installPath, BeforeInstall,
                                  DELETE | FILE_READ_DATA | FILE_READ_ATTRIBUTES);
        if (kept.handle.valid() && !kept.facts.directory && !kept.facts.handleIsLink &&
            !kept.facts.pathSaysLink && ours) {
            Undo none;
            if (!copyIntoDataFolder(install, kept.handle, inFolder(installPath, BeforeInstall),
                                    folder.handle, dataPath, none)
                     .empty())
                deleteEntry(kept.handle);
        }
    }
    if (!purge)
        return ERROR_SUCCESS;
    // No data folder left to protect: the operators' group goes too.
    if (!folder.facts.exists)
        forgetGroup(install);
    if (!ours) {
        if (folder.facts.exists)
            log(install,
                L"kept " + dataPath +
                    L": not a folder an install laid out, or a link; nothing in it removed");
        return ERROR_SUCCESS;
    }
    for (const std::wstring &name : namesIn(folder.handle)) {
        if (!install::purgeable(name))
            continue;
        const Found entry = openIn(folder.handle, dataPath, name, DELETE | FILE_READ_ATTRIBUTES);
        if (entry.facts.pathSaysLink && !entry.facts.handleIsLink)
            log(install, L"kept " + inFolder(dataPath, name) +
                             L": a link this system follows even when asked not to");
        else if (!entry.handle.valid() || entry.facts.directory || !deleteEntry(entry.handle))
            log(install, L"kept " + inFolder(dataPath, name));
    }
    // The folder goes once it is closed, where it is empty; else it stays, and so does the
    // operators' group that protects it.
    if (!deleteEntry(folder.handle)) {
        log(install, L"kept " + dataPath + L": " + systemText(::GetLastError()));
        return ERROR_SUCCESS;
    }
    forgetGroup(install);
    return ERROR_SUCCESS;
}
