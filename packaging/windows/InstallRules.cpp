#include "InstallRules.h"

#include <cwctype>

namespace install
{

namespace
{

const wchar_t *const Tokens[] = {L"NI", L"EXACQ", L"MNI"};

constexpr wchar_t System[] = L"S-1-5-18";
constexpr wchar_t Administrators[] = L"S-1-5-32-544";
constexpr wchar_t TrustedInstaller[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr wchar_t CreatorOwner[] = L"S-1-3-0"; // in inherited rules: whoever makes the folder
constexpr wchar_t OwnerRights[] = L"S-1-3-4";  // the owner, whom the owner check judges

// Rights to a folder that let one add, change or delete what is in it, or change the
// folder's own rights: write or add file, append or add folder, delete child, delete,
// write DAC, write owner, generic all, generic write.
constexpr unsigned long ChangesContent =
    0x2 | 0x4 | 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x10000000 | 0x40000000;
// Rights to a folder that let one make an entry in it: add file, add folder.
constexpr unsigned long MakesEntries = 0x2 | 0x4;
// Rights to a parent that let one rename, delete or re-permission what lies below it:
// delete child, delete (the parent itself moves), write DAC, write owner, generic all.
constexpr unsigned long ChangesBelow = 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x10000000;

// The parts of a SID's string form after "S-1-": the authority, then each sub-authority.
std::vector<std::wstring> sidParts(const std::wstring &sid)
{
    std::vector<std::wstring> parts;
    if (sid.size() < 4 || !sameText(sid.substr(0, 4), L"S-1-"))
        return parts;
    parts.emplace_back();
    for (std::size_t i = 4; i < sid.size(); ++i) {
        if (sid[i] == L'-')
            parts.emplace_back();
        else if (sid[i] >= L'0' && sid[i] <= L'9')
            parts.back() += sid[i];
        else
            return {};
    }
    for (const std::wstring &part : parts)
        if (part.empty())
            return {};
    return parts;
}

// Whether `rule` gives an account that is not trusted any of `rights`.
bool givesUntrusted(const AccessRule &rule, unsigned long rights, const std::wstring &installer)
{
    return rule.allow && (rule.mask & rights) && !trustedSid(rule.sid, installer) &&
           !sameText(rule.sid, OwnerRights);
}

} // namespace

bool sameText(const std::wstring &a, const std::wstring &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(wint_t(a[i])) != std::towupper(wint_t(b[i])))
            return false;
    return true;
}

RunKind runKind(bool installed, const std::wstring &remove)
{
    if (sameText(remove, L"ALL"))
        return RunKind::Removal;
    return installed ? RunKind::Maintenance : RunKind::Install;
}

Settings settingsFor(RunKind kind, const GivenSettings &given, const std::wstring &remembered)
{
    Settings settings{{}, false, {}, false, {}};
    const auto ignore = [&](const wchar_t *name, const std::wstring &value) {
        if (!value.empty())
            settings.ignored += (settings.ignored.empty() ? L"" : L" ") + std::wstring(name);
    };
    switch (kind) {
    case RunKind::Install:
        settings.group = !given.group.empty()  ? given.group
                         : !remembered.empty() ? remembered
                                               : DefaultGroup;
        settings.lookUpGroup = true;
        settings.card = given.card;
        ignore(L"PURGEDATA", given.purge);
        break;
    case RunKind::Maintenance:
        // A repair may be started by any user, and Windows runs it as SYSTEM.
        settings.group = remembered.empty() ? DefaultGroup : remembered;
        ignore(L"DATAGROUP", given.group);
        ignore(L"CARDTYPE", given.card);
        ignore(L"PURGEDATA", given.purge);
        break;
    case RunKind::Removal:
        settings.purge = given.purge == L"1";
        break;
    }
    return settings;
}

bool isPresetChoice(const std::wstring &card)
{
    if (card.empty())
        return true;
    for (const wchar_t *token : Tokens)
        if (card == token)
            return true;
    return false;
}

std::wstring refusedGroupReason(const std::wstring &sid)
{
    const std::vector<std::wstring> parts = sidParts(sid);
    if (parts.empty())
        return L"it is no SID.";
    const std::wstring &authority = parts[0];
    if (authority == L"5" && parts.size() >= 2) {
        if (parts[1] == L"11")
            return {}; // Authenticated Users
        if (parts[1] == L"32" && parts.size() == 3)
            return parts[2] == L"546" ? L"Guests hold accounts without a password of their own."
                                      : std::wstring(); // Users, Power Users, other built-in groups
        if (parts[1] == L"21" && parts.size() == 6) {
            if (parts[5] == L"514" || parts[5] == L"501")
                return L"Domain Guests hold accounts without a password of their own.";
            return {}; // a group of this machine or its domain
        }
    }
    if (authority == L"12" && parts.size() >= 2 && parts[1] == L"1")
        return {}; // a group of a cloud directory (Microsoft Entra ID)
    return L"anyone is in it by how they sign in, or without an account (Everyone, Anonymous "
           L"Logon, Network, Interactive, Local).";
}

bool trustedSid(const std::wstring &sid, const std::wstring &installer)
{
    return sameText(sid, System) || sameText(sid, Administrators) ||
           sameText(sid, TrustedInstaller) || (!installer.empty() && sameText(sid, installer));
}

std::wstring installFolderProblem(const std::vector<FolderFacts> &way,
                                  const std::wstring &installer)
{
    bool below = false; // whether a folder below this one on the way exists
    for (std::size_t i = 0; i < way.size(); ++i) {
        const FolderFacts &folder = way[i];
        if (!folder.exists)
            continue;
        if (folder.link)
            return folder.path + L" is a link or junction.";
        if (folder.owner.empty())
            return folder.path + L" cannot be checked: its owner cannot be read.";
        if (!trustedSid(folder.owner, installer))
            return folder.path + L" belongs to " + folder.owner + L", who is not an administrator.";
        // What the install folder and its files would have comes first, then who could
        // make it first, then who could move what is below.
        for (const AccessRule &rule : folder.rules) {
            // CREATOR OWNER's rule goes to whoever makes the entry: here the installer.
            const bool passedOn = !sameText(rule.sid, CreatorOwner);
            if (!below && i == 0 && passedOn && givesUntrusted(rule, ChangesContent, installer))
                return folder.path + L" lets " + rule.sid + L" add, change or delete files.";
            if (!below && i > 0 && passedOn && (rule.toNewFolders || rule.toNewFiles) &&
                givesUntrusted(rule, ChangesContent, installer))
                return L"a folder made in " + folder.path + L" lets " + rule.sid +
                       L" add, change or delete files.";
        }
        for (const AccessRule &rule : folder.rules) {
            if (!below && i > 0 && !rule.inheritOnly &&
                givesUntrusted(rule, MakesEntries, installer))
                return folder.path + L" lets " + rule.sid + L" make the folder first.";
            if (i > 0 && !rule.inheritOnly && givesUntrusted(rule, ChangesBelow, installer))
                return folder.path + L" lets " + rule.sid + L" rename or delete what is in it.";
        }
        below = true;
    }
    return {};
}

FolderStep dataFolderStep(const EntryFacts &found, const std::wstring &installer)
{
    if (!found.exists)
        return FolderStep::Create;
    if (found.pathSaysLink && !found.handleIsLink)
        return FolderStep::Refuse;
    if (found.handleIsLink || !found.directory || !trustedSid(found.owner, installer))
        return FolderStep::MoveAside;
    return FolderStep::Keep;
}

} // namespace install
