/*
 * Takes the installer's decisions from its arguments alone, without touching the disk: which
 * settings count, which groups and folders are acceptable, which rights are given and which
 * journaled steps may be undone. Facts come in as FolderFacts, EntryFacts and AccessRule lists;
 * where a function returns a problem or a reason, empty text means there is none. dataFolderRules
 * is the one source of the data folder's rights: dataFolderRights writes them as SDDL, and
 * dataFileRights writes what rulesOfNewFiles derives from them. journalLine and repairPlan are the
 * two ends of one text format and must change together.
 */
#include "InstallRules.h"

#include "CardFacts.h"

#include <cstdio>
#include <cwctype>

namespace install
{

namespace
{

// Windows gives this account many of its own folders, Program Files among them, so
// installFolderProblem would turn down ordinary places if trustedSid did not know it.
constexpr wchar_t TrustedInstaller[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr wchar_t CreatorOwner[] = L"S-1-3-0"; // in inherited rules: whoever makes the folder

// Rights to a folder that let one add, change or delete what is in it, or change the
// folder's own rights.
constexpr unsigned long ChangesContent =
    right::AddFileOrWrite | right::AddFolderOrAppend | right::DeleteChild | right::Delete |
    right::WriteDac | right::WriteOwner | right::GenericAll | right::GenericWrite;
// Rights to a folder that let one make an entry in it.
constexpr unsigned long MakesEntries = right::AddFileOrWrite | right::AddFolderOrAppend;
// Rights to a parent that let one rename, delete or re-permission what lies below it (with
// Delete the parent itself moves).
constexpr unsigned long ChangesBelow =
    right::DeleteChild | right::Delete | right::WriteDac | right::WriteOwner | right::GenericAll;

// The parts of a SID's string form after "S-1-": the authority, then each sub-authority.
std::vector<std::wstring> sidParts(const std::wstring &sid)
{
    // "S-1-5-32-544" gives "5", "32", "544". A wrong prefix, a letter or an empty part (as in
    // "S-1-5--3") gives an empty list, which is how callers recognise text that is no SID.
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
    // The owner's own rule is left out because it speaks of whoever owns the folder, and
    // installFolderProblem has checked the owner before it comes here. Denials are not subtracted,
    // so a grant counts even where another rule takes it back.
    return rule.allow && (rule.mask & rights) && !trustedSid(rule.sid, installer) &&
           !sameText(rule.sid, OwnerRightsSid);
}

} // namespace

bool sameText(const std::wstring &a, const std::wstring &b)
{
    // Only case is evened out: "C:\A" and "C:\A\" stay different, so callers that compare paths
    // trim them first.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(wint_t(a[i])) != std::towupper(wint_t(b[i])))
            return false;
    return true;
}

RunKind runKind(bool installed, const std::wstring &remove)
{
    // Checked before `installed`, because a product being removed is installed too. A removal of
    // anything less than "ALL" counts as maintenance of an installed product.
    if (sameText(remove, L"ALL"))
        return RunKind::Removal;
    return installed ? RunKind::Maintenance : RunKind::Install;
}

Settings settingsFor(RunKind kind, const GivenSettings &given, const std::wstring &remembered)
{
    Settings settings{{}, false, {}, false, {}};
    // Collects the names of settings that were given but do not count in this kind of run, parted
    // by blanks, as in "DATAGROUP PURGEDATA". Values are not repeated, and a setting left empty is
    // not mentioned.
    const auto ignore = [&](const wchar_t *name, const std::wstring &value) {
        if (!value.empty())
            settings.ignored += (settings.ignored.empty() ? L"" : L" ") + std::wstring(name);
    };
    switch (kind) {
    case RunKind::Install:
        // A group given now wins over the remembered one, and the default is used only where both
        // are empty.
        settings.group = !given.group.empty()  ? given.group
                         : !remembered.empty() ? remembered
                                               : DefaultGroup;
        // Set for an install alone: in maintenance the group is the remembered one or the default,
        // never one given in that run.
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
        // Exactly "1" and nothing else, so "yes" or "0" leaves the data where it is.
        settings.purge = given.purge == L"1";
        break;
    }
    return settings;
}

bool isPresetChoice(const std::wstring &card)
{
    // No card given is a valid choice. Those given are compared exactly, in upper and lower case
    // as the tokens are written.
    if (card.empty())
        return true;
    for (const cardfile::Family &family : cardfile::Families)
        if (card == wide(family.token))
            return true;
    return false;
}

std::wstring presetChoicesText()
{
    std::wstring text;
    // Three tokens a, b and c give "a, b or c", two give "a or b". The first test comes first so
    // that a single token gets no separator.
    for (std::size_t i = 0; i < cardfile::Families.size(); ++i)
        text += (i == 0                               ? L""
                 : i + 1 == cardfile::Families.size() ? L" or "
                                                      : L", ") +
                wide(cardfile::Families[i].token);
    return text;
}

std::wstring wide(const char *ascii)
{
    std::wstring text;
    // Through unsigned char, since a plain char above 127 may be negative and would widen to a
    // quite different character.
    for (const char *c = ascii; *c; ++c)
        text += wchar_t(static_cast<unsigned char>(*c));
    return text;
}

std::wstring keptHandMadeName(int n)
{
    // The first name has no number: 1 gives the bare name, 2 gives it with "-2". purgeable has to
    // accept the names made here.
    return wide(cardfile::BeforeInstallName) + (n == 1 ? L"" : L"-" + std::to_wstring(n));
}

bool purgeable(const std::wstring &name)
{
    // Names are matched exactly and as a whole, so that a purge passes over files that merely look
    // similar.
    const std::wstring file = wide(cardfile::FileName);
    const std::wstring kept = wide(cardfile::BeforeInstallName);
    const std::wstring temporary = L"." + file + wide(cardfile::TemporaryMarker);
    if (name == file || name == kept)
        return true;
    if (name.rfind(kept + L"-", 0) == 0) {
        const std::wstring number = name.substr(kept.size() + 1);
        // One to three digits: "-2" and "-999" match, "-1000", "-2a" and a bare "-" do not.
        return !number.empty() && number.size() <= 3 &&
               number.find_first_not_of(L"0123456789") == std::wstring::npos;
    }
    // The length is checked along with the beginning, so exactly TemporaryLetters characters
    // follow the marker; which characters they are does not matter.
    return name.size() == temporary.size() + std::size_t(cardfile::TemporaryLetters) &&
           name.rfind(temporary, 0) == 0;
}

// The group has two rules because folder and files differ: the first holds for the folder alone
// and is not passed on, the second is only passed on, to files. The rule for the owner keeps
// whoever makes a file from rewriting its access list, a right that an owner has by default, as
// rightsOf shows.
std::vector<AccessRule> dataFolderRules(const std::wstring &group)
{
    using namespace right;
    // What the group and each file's owner may do to the files: read, write, append,
    // their attributes, delete; never their rights or owner.
    constexpr unsigned long onFiles = Synchronize | ReadControl | Delete | WriteAttributes |
                                      ReadAttributes | WriteExtended | ReadExtended |
                                      AddFolderOrAppend | AddFileOrWrite | ListOrRead;
    // What the group may do to the folder: list it, add files, delete any file in it.
    constexpr unsigned long onFolder = Read | AddFileOrWrite | DeleteChild;
    //   sid, mask, allow, inherit only, to new folders, to new files
    return {
        {SystemSid, All, true, false, true, true},
        {AdministratorsSid, All, true, false, true, true},
        {EveryoneSid, Read, true, false, true, true},
        {group, onFolder, true, false, false, false},
        {group, onFiles, true, true, false, true},
        {OwnerRightsSid, onFiles, true, true, false, true},
    };
}

std::vector<AccessRule> rulesOfNewFiles(const std::vector<AccessRule> &folderRules)
{
    std::vector<AccessRule> rules;
    for (const AccessRule &rule : folderRules) {
        // Of the six rules of dataFolderRules only the group's rule for the folder itself is
        // dropped here; five reach a file.
        if (!rule.toNewFiles)
            continue;
        AccessRule passed = rule;
        // On the file the rule is in force and has nothing further to pass on. An inherit-only
        // mark left standing would make rightsOf skip it.
        passed.inheritOnly = passed.toNewFolders = passed.toNewFiles = false;
        passed.inherited = true;
        rules.push_back(passed);
    }
    return rules;
}

std::wstring sddlRules(const std::vector<AccessRule> &rules)
{
    std::wstring text;
    for (const AccessRule &rule : rules) {
        wchar_t mask[16];
        std::swprintf(mask, 16, L"0x%lx", rule.mask);
        // Full access passed on to files and folders reads "(A;OICI;FA;;;" with the SID and a
        // closing bracket. Rights other than All are written as a hexadecimal mask, and the two
        // fields for object types stay empty.
        text += std::wstring(L"(") + (rule.allow ? L"A" : L"D") + L";" +
                (rule.toNewFiles ? L"OI" : L"") + (rule.toNewFolders ? L"CI" : L"") +
                (rule.inheritOnly ? L"IO" : L"") + (rule.inherited ? L"ID" : L"") + L";" +
                (rule.mask == right::All ? std::wstring(L"FA") : std::wstring(mask)) + L";;;" +
                rule.sid + L")";
    }
    return text;
}

std::wstring dataFolderRights(const std::wstring &group)
{
    // Owned by Administrators, with SYSTEM as group. The P protects the list, so the parent
    // folder's rules are not inherited into it and the rules here are the whole list.
    return L"O:BAG:SYD:PAI" + sddlRules(dataFolderRules(group));
}

std::wstring dataFileRights(const std::wstring &group)
{
    // No owner or group is named, so partsNamed selects the access list alone and setRights leaves
    // each file's owner as it is.
    return L"D:AI" + sddlRules(rulesOfNewFiles(dataFolderRules(group)));
}

unsigned long rightsOf(const std::vector<AccessRule> &rules, const std::wstring &sid, bool owner)
{
    // Gathered separately, so a denial wins wherever it stands in the list: 0x3 allowed and 0x1
    // denied leaves 0x2.
    unsigned long allowed = 0, denied = 0;
    bool ownerRuled = false;
    for (const AccessRule &rule : rules) {
        if (rule.inheritOnly)
            continue;
        const bool ownerRule = sameText(rule.sid, OwnerRightsSid);
        ownerRuled = ownerRuled || ownerRule;
        // Counts rules for the account itself, for everyone and, for an owner, the owner's rule.
        // Groups that the account belongs to are not looked into.
        if (!sameText(rule.sid, sid) && !sameText(rule.sid, EveryoneSid) && !(owner && ownerRule))
            continue;
        (rule.allow ? allowed : denied) |= rule.mask;
    }
    // Windows lets an owner read and change the access list unless a rule for the owner's rights
    // is in force. Such a rule replaces these two rights even where it grants less.
    if (owner && !ownerRuled)
        allowed |= right::ReadControl | right::WriteDac;
    if (allowed & right::GenericAll)
        allowed |= right::All;
    return allowed & ~denied;
}

std::wstring refusedGroupReason(const std::wstring &sid)
{
    const std::vector<std::wstring> parts = sidParts(sid);
    // Empty text accepts the group; each refusal returns the ending of a sentence.
    if (parts.empty())
        return L"it is no SID.";
    const std::wstring &authority = parts[0];
    if (authority == L"5" && parts.size() >= 2) {
        if (parts[1] == L"11")
            return {}; // Authenticated Users
        if (parts[1] == L"32" && parts.size() == 3)
            return parts[2] == L"546" ? L"Guests hold accounts without a password of their own."
                                      : std::wstring(); // Users, Power Users, other built-in groups
        // Machine and domain groups have six parts: 5, 21, three numbers for the machine or
        // domain, and the group's own number, which alone is tested below.
        if (parts[1] == L"21" && parts.size() == 6) {
            if (parts[5] == L"514" || parts[5] == L"501")
                return L"Domain Guests hold accounts without a password of their own.";
            return {}; // a group of this machine or its domain
        }
    }
    if (authority == L"12" && parts.size() >= 2 && parts[1] == L"1")
        return {}; // a group of a cloud directory (Microsoft Entra ID)
    // Whatever no branch above accepted ends here, so an unfamiliar kind of SID is refused and not
    // let through. "S-1-1-0" (Everyone) has authority 1 and comes straight to this line.
    return L"anyone is in it by how they sign in, or without an account (Everyone, Anonymous "
           L"Logon, Network, Interactive, Local).";
}

std::wstring groupLookupProblem(const std::wstring &given, bool givenAsSid, GroupFound found)
{
    const std::wstring noGroup =
        L"DATAGROUP \"" + given + L"\" is no group of this machine or its domain.";
    if (found == GroupFound::Group)
        return {};
    // A name has to be found, since there is nothing else to give rights to. A SID can be used
    // without being found, so it gets a second chance below.
    if (found == GroupFound::NotAGroup || !givenAsSid)
        return noGroup;
    const std::vector<std::wstring> parts = sidParts(given);
    // Judged by its form alone: a SID of a domain or a cloud directory may belong to a group this
    // machine cannot look up just now. "S-1-5-32-999" has only three parts and is refused.
    const bool domain = parts.size() == 6 && parts[0] == L"5" && parts[1] == L"21";
    const bool directory = parts.size() >= 3 && parts[0] == L"12" && parts[1] == L"1";
    if (domain || directory)
        return {};
    return noGroup;
}

bool trustedSid(const std::wstring &sid, const std::wstring &installer)
{
    // An empty `installer` means no further account is trusted. Without that test an owner that
    // could not be read, also empty, would match it.
    return sameText(sid, SystemSid) || sameText(sid, AdministratorsSid) ||
           sameText(sid, TrustedInstaller) || (!installer.empty() && sameText(sid, installer));
}

std::wstring installFolderProblem(const std::vector<FolderFacts> &way,
                                  const std::wstring &installer)
{
    // With App missing below C:\Program Files, the first existing folder is the one App would be
    // made in, so its inherited rights and who may make entries matter. For C:, further up, only
    // the rights to move what lies below still count.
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
        // All rules are looked at before any is judged, so one that is not understood is reported
        // ahead of the others.
        for (const AccessRule &rule : folder.rules)
            if (!rule.understood)
                return folder.path + L" has an access rule of a kind the installer cannot judge "
                                     L"(one with a condition, or for one type of object).";
        // What the install folder and its files would have comes first, then who could
        // make it first, then who could move what is below.
        for (const AccessRule &rule : folder.rules) {
            // CREATOR OWNER's rule goes to whoever makes the entry: here the installer.
            const bool passedOn = !sameText(rule.sid, CreatorOwner);
            // The install folder exists already, so its rules are judged even where they are only
            // passed on: the files put there would get them.
            if (!below && i == 0 && passedOn && givesUntrusted(rule, ChangesContent, installer))
                return folder.path + L" lets " + rule.sid + L" add, change or delete files.";
            if (!below && i > 0 && passedOn && (rule.toNewFolders || rule.toNewFiles) &&
                givesUntrusted(rule, ChangesContent, installer))
                return L"a folder made in " + folder.path + L" lets " + rule.sid +
                       L" add, change or delete files.";
        }
        // A second pass, so that a rule giving rights over new files is named before one that lets
        // somebody make the folder first, whatever their order in the list.
        for (const AccessRule &rule : folder.rules) {
            if (!below && i > 0 && !rule.inheritOnly &&
                givesUntrusted(rule, MakesEntries, installer))
                return folder.path + L" lets " + rule.sid + L" make the folder first.";
            // Checked for every existing parent up to the root: whoever can rename one of them can
            // put another tree in place of everything below it.
            if (i > 0 && !rule.inheritOnly && givesUntrusted(rule, ChangesBelow, installer))
                return folder.path + L" lets " + rule.sid + L" rename or delete what is in it.";
        }
        below = true;
    }
    return {};
}

bool regrantsFile(const EntryFacts &entry)
{
    // Rights belong to the file and not to its name. With a second hard link the same change would
    // reach a file that is also used elsewhere, so only a count of exactly 1 passes.
    return entry.exists && !entry.directory && !entry.pathSaysLink && !entry.handleIsLink &&
           entry.links == 1;
}

bool regrantsFiles(FolderStep step, const std::wstring &before, const std::wstring &group)
{
    // Only a kept folder can hold files from before, and they need new rights only where the group
    // has changed.
    return step == FolderStep::Keep && !sameText(before, group);
}

std::wstring dataFolderProblem(const std::wstring &dataFolder, const std::wstring &commonAppData)
{
    const auto trimmed = [](std::wstring path) {
        while (!path.empty() && path.back() == L'\\')
            path.pop_back();
        return path;
    };
    const std::wstring expected = trimmed(commonAppData) + L"\\" + DataFolderName;
    const std::wstring given = trimmed(dataFolder);
    // Without the system's folder `expected` would be a backslash and the name alone, which a
    // given path could match, so an empty one is refused whatever was given.
    if (commonAppData.empty() || !sameText(given, expected))
        return L"DATAFOLDER must be " + expected +
               L" (the folder of all users' program data), not " + given + L".";
    return {};
}

std::wstring trustedInstaller(RunKind kind, const std::wstring &userSid, bool administrator,
                              const std::wstring &remembered)
{
    // Outside an install the current user adds no trust, administrator or not; only the account
    // remembered earlier counts.
    if (kind != RunKind::Install)
        return remembered;
    return administrator ? userSid : std::wstring();
}

FolderStep dataFolderStep(const EntryFacts &found, const std::wstring &installer)
{
    if (!found.exists)
        return FolderStep::Create;
    // The system followed a link here, so the handle is on the target and moving it would move the
    // wrong entry. Where the handle is on the link itself, the link can be moved aside, as the
    // next test does.
    if (found.pathSaysLink && !found.handleIsLink)
        return FolderStep::Refuse;
    // An owner that could not be read is empty and so not trusted, which moves the entry aside as
    // well.
    if (found.handleIsLink || !found.directory || !trustedSid(found.owner, installer))
        return FolderStep::MoveAside;
    return FolderStep::Keep;
}

namespace
{

// Indexed by the value of JournalStep, so the words follow the order of that enum. Their number is
// also the 6 in repairPlan, and changing a word makes lines already written unreadable there.
const wchar_t *const StepWords[] = {L"moved-aside", L"made-folder", L"rights",
                                    L"made-file",   L"link-aside",  L"made-link"};

// `text` split at `separator` into at most `most` parts: the last keeps the rest.
std::vector<std::wstring> splitAt(const std::wstring &text, wchar_t separator, std::size_t most)
{
    // "a|b|c" in at most 2 parts gives "a" and "b|c". Empty parts are kept, and empty text gives
    // one empty part.
    std::vector<std::wstring> parts(1);
    for (const wchar_t c : text) {
        if (c == separator && parts.size() < most)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Whether `path` is `folder` and one more name: no folder further down, no stream, not
// the folder itself nor its parent, and no name that Windows' path calls would make
// another (a trailing dot or blank, which they drop).
bool directlyIn(const std::wstring &path, const std::wstring &folder)
{
    // The length test also makes sure that the name is not empty, which name.back() below relies
    // on. `folder` must come without a trailing backslash.
    if (path.size() <= folder.size() + 1 || !sameText(path.substr(0, folder.size()), folder) ||
        path[folder.size()] != L'\\')
        return false;
    const std::wstring name = path.substr(folder.size() + 1);
    return name.find_first_of(L"\\/:") == std::wstring::npos && name.back() != L'.' &&
           name.back() != L' ';
}

// Whether `aside` is `path` moved beside itself under the name `path` + `marker` + more.
bool besideAs(const std::wstring &aside, const std::wstring &path, const std::wstring &marker)
{
    const std::wstring stem = path + marker;
    // With path C:\D and marker M, "C:\DM1" passes, while "C:\DM" has nothing after the marker and
    // "C:\DM1\x" leads further down.
    return aside.size() > stem.size() && sameText(aside.substr(0, stem.size()), stem) &&
           aside.find_first_of(L"\\/:", stem.size()) == std::wstring::npos;
}

} // namespace

std::wstring journalLine(const JournalEntry &entry)
{
    // Fields a step does not use stay empty but keep their bars, since repairPlan drops a line
    // with fewer than five fields.
    return std::wstring(StepWords[int(entry.step)]) + L"|" + entry.path + L"|" + entry.aside +
           L"|" + entry.identity + L"|" + entry.rights;
}

std::vector<JournalEntry> repairPlan(const std::vector<std::wstring> &journal,
                                     const std::wstring &installFolder,
                                     const std::wstring &dataFolder)
{
    // As LayOut joins them: a drive's root keeps its one backslash.
    const std::wstring linkName =
        installFolder + (!installFolder.empty() && installFolder.back() == L'\\' ? L"" : L"\\") +
        wide(cardfile::FileName);
    std::vector<JournalEntry> plan;
    for (const std::wstring &line : journal) {
        // The old rights, last, may hold '|' (a condition's "||"); no other field does.
        const std::vector<std::wstring> fields = splitAt(line, L'|', 5);
        if (fields.size() != 5)
            continue;
        // The words are compared exactly; a line with an unknown one is passed over and the rest
        // of the journal still counts.
        int step = 0;
        while (step < 6 && fields[0] != StepWords[step])
            ++step;
        if (step == 6)
            continue;
        const JournalEntry entry = {JournalStep(step), fields[1], fields[2], fields[3], fields[4]};
        // Each step needs the identity of its entry, and old rights have to be there for a rights
        // step and for no other.
        const bool identified =
            !entry.identity.empty() && (entry.step == JournalStep::Rights) == !entry.rights.empty();
        bool inScope = false;
        // The paths in a line are checked against the two folders given to this call, so a line
        // naming any other place never gets into the plan.
        switch (entry.step) {
        case JournalStep::MovedAside:
            inScope = identified && sameText(entry.path, dataFolder) &&
                      besideAs(entry.aside, dataFolder, MovedAsideMarker);
            break;
        case JournalStep::MadeFolder:
            inScope = identified && sameText(entry.path, dataFolder);
            break;
        case JournalStep::Rights:
            inScope = identified &&
                      (sameText(entry.path, dataFolder) || directlyIn(entry.path, dataFolder));
            break;
        case JournalStep::MadeFile:
            inScope = identified && directlyIn(entry.path, dataFolder);
            break;
        case JournalStep::LinkAside:
            inScope = identified && sameText(entry.path, linkName) &&
                      besideAs(entry.aside, linkName, wide(cardfile::ReplacedMarker));
            break;
        case JournalStep::MadeLink:
            inScope = identified && sameText(entry.path, linkName);
            break;
        }
        // Put in front, which reverses the journal: steps A, B, C are undone as C, B, A, so a
        // folder moved aside comes back only after the one made in its place is dealt with.
        if (inScope)
            plan.insert(plan.begin(), entry);
    }
    return plan;
}

} // namespace install
