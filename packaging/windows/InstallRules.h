#pragma once

// What the installer decides before it acts, apart from the Windows calls that act on it:
// pure functions over SIDs, rights and what was found at a path, so that every case is
// tested on Linux and under Wine alike, also those Wine cannot make (other owners,
// junctions, a standard user's repair).

#include <string>
#include <vector>

namespace install
{

// Whether `a` and `b` are the same text but for case, as Windows compares SIDs and paths.
bool sameText(const std::wstring &a, const std::wstring &b);

// How this run of the installer came about.
enum class RunKind {
    Install,     // a first install or a major upgrade: the administrator's settings count
    Maintenance, // a repair, modify or reinstall: only what the install decided counts
    Removal,
};

// The run's kind from the Installed and REMOVE properties.
RunKind runKind(bool installed, const std::wstring &remove);

// The settings as given on the command line.
struct GivenSettings {
    std::wstring group; // DATAGROUP: a SID or a group's name
    std::wstring card;  // CARDTYPE
    std::wstring purge; // PURGEDATA
};

// The settings a run acts on.
struct Settings {
    std::wstring group;   // the operators' group: a SID, or on an install a group's name
    bool lookUpGroup;     // whether the group must be looked up (not on maintenance)
    std::wstring card;    // the preset choice, or empty
    bool purge = false;   // the stored choice and the data folder go too (removal only)
    std::wstring ignored; // the given settings this run ignores, for the log: "DATAGROUP CARDTYPE"
};

// Users, by its SID: the same on every language of Windows.
inline constexpr wchar_t DefaultGroup[] = L"S-1-5-32-545";

// What a run of `kind` acts on. An install takes what is given, else the group the
// install before it remembered (`remembered`, a SID), else Users. A maintenance run takes
// the remembered group as it is and nothing given. A removal takes PURGEDATA alone.
Settings settingsFor(RunKind kind, const GivenSettings &given, const std::wstring &remembered);

// Whether `card` is a stored choice's token (or empty: no preset).
bool isPresetChoice(const std::wstring &card);

// The tokens a preset may name, for a message: "NI, EXACQ or MNI".
std::wstring presetChoicesText();

// The ASCII text `ascii` as the Windows calls take it.
std::wstring wide(const char *ascii);

// The name the `n`-th kept hand-made card-type file gets in the data folder (from 1):
// cardtype.txt.before-install, then cardtype.txt.before-install-2 ...
std::wstring keptHandMadeName(int n);

// Whether a purge removes the entry `name` of the data folder: the stored choice, the
// kept hand-made files, and what a killed save left (a temporary file's name). Anything
// else is somebody's own, and keeps the folder.
bool purgeable(const std::wstring &name);

// Why the group with the SID `sid` may not be the operators' group, empty where it may:
// a group that holds accounts nobody signs in to with a password of their own (Everyone,
// Anonymous Logon, Guests, Domain Guests) or that one joins by how one signs in (Network,
// Interactive, Local ...). Users, Authenticated Users, Power Users and the groups of this
// machine or a domain stay possible.
std::wstring refusedGroupReason(const std::wstring &sid);

// What looking the operators' group up on the PC found.
enum class GroupFound {
    Group,     // a group: of the machine, of its domain, a well-known one
    NotAGroup, // a user, a computer, a domain ...
    Nothing,   // no such name or SID known here
};

// Whether the group given as `given` (a name, or a SID where `givenAsSid`) and found as
// `found` may be looked up no further, empty where it may: a name must be a group known
// here; a SID known here must be a group's, and one this PC cannot look up is taken as
// given only where it is a domain's or a directory's (S-1-5-21-..., S-1-12-1-...): such a
// group may be out of reach while the PC installs (Microsoft Entra ID). The SID is then
// judged as every group is (refusedGroupReason).
std::wstring groupLookupProblem(const std::wstring &given, bool givenAsSid, GroupFound found);

// Whether the SID `sid` is one the installer trusts with a folder: SYSTEM, the
// Administrators, TrustedInstaller, or `installer` (the administrator whose install laid
// the folders out; empty where none is trusted so).
bool trustedSid(const std::wstring &sid, const std::wstring &installer);

// One access rule of an entry's access list.
struct AccessRule {
    std::wstring sid;
    unsigned long mask = 0;
    bool allow = true;
    bool inheritOnly = false;  // applies to what is made inside, not to the folder
    bool toNewFolders = false; // inherited by folders made inside (container inherit)
    bool toNewFiles = false;   // inherited by files made inside (object inherit)
    bool inherited = false;    // came from the folder above
    // False for a kind of rule the installer cannot judge (one with a condition, or for
    // an object type): it might give anyone anything.
    bool understood = true;
};

// Rights of an access mask, as Windows numbers them for files and folders.
namespace right
{
inline constexpr unsigned long ListOrRead = 0x1;     // list a folder, read a file
inline constexpr unsigned long AddFileOrWrite = 0x2; // add a file, write a file
inline constexpr unsigned long AddFolderOrAppend = 0x4;
inline constexpr unsigned long ReadExtended = 0x8;
inline constexpr unsigned long WriteExtended = 0x10;
inline constexpr unsigned long TraverseOrRun = 0x20;
inline constexpr unsigned long DeleteChild = 0x40;
inline constexpr unsigned long ReadAttributes = 0x80;
inline constexpr unsigned long WriteAttributes = 0x100;
inline constexpr unsigned long Delete = 0x10000;
inline constexpr unsigned long ReadControl = 0x20000;
inline constexpr unsigned long WriteDac = 0x40000;
inline constexpr unsigned long WriteOwner = 0x80000;
inline constexpr unsigned long Synchronize = 0x100000;
inline constexpr unsigned long All = 0x1f01ff;
inline constexpr unsigned long GenericAll = 0x10000000;
inline constexpr unsigned long GenericWrite = 0x40000000;
// Reading and listing, what everyone may do.
inline constexpr unsigned long Read =
    Synchronize | ReadControl | ReadAttributes | TraverseOrRun | ReadExtended | ListOrRead;
} // namespace right

// Well-known SIDs the rules name.
inline constexpr wchar_t SystemSid[] = L"S-1-5-18";
inline constexpr wchar_t AdministratorsSid[] = L"S-1-5-32-544";
inline constexpr wchar_t EveryoneSid[] = L"S-1-1-0";
inline constexpr wchar_t OwnerRightsSid[] = L"S-1-3-4"; // the owner, whom the owner check judges

// The data folder's access rules, for the operators' group `group` (a SID): SYSTEM and the
// Administrators may do anything; everyone reads; the group may list the folder, add
// files and delete or replace any file in it, and read, write and delete its files, but
// neither delete nor rename the folder nor change its rights, nor those of the files they
// made (the owner's rights are only these). None inherited from above.
std::vector<AccessRule> dataFolderRules(const std::wstring &group);

// The rules a new file in a folder with `folderRules` gets: each rule passed on to files,
// as an inherited rule of the file itself.
std::vector<AccessRule> rulesOfNewFiles(const std::vector<AccessRule> &folderRules);

// `rules` as the access list of SDDL text (Windows' security descriptor language).
std::wstring sddlRules(const std::vector<AccessRule> &rules);

// The data folder's rights as SDDL: owned by the Administrators, with dataFolderRules,
// protected from what the folder above would pass on.
std::wstring dataFolderRights(const std::wstring &group);

// What a file in the data folder gets from it, as SDDL: given to the files already there.
std::wstring dataFileRights(const std::wstring &group);

// The rights `rules` give the account `sid` on the entry itself (rules for what is made
// inside left out), denials taken away; where `owner`, the owner's own rights too: reading
// and changing the rights, unless a rule for the owner (OwnerRightsSid) says otherwise.
unsigned long rightsOf(const std::vector<AccessRule> &rules, const std::wstring &sid,
                       bool owner = false);

// A folder on the way to the install folder, as found.
struct FolderFacts {
    std::wstring path;
    bool exists = false;
    bool link = false;  // a reparse point: symbolic link, junction, mount point
    std::wstring owner; // a SID
    std::vector<AccessRule> rules;
};

// Why the program may not be installed into the first of `way` (the install folder, then
// each parent up to the drive's root), empty where it may: the folder or the files in it,
// or where it does not exist yet what it and its files would inherit from its nearest
// parent, let an account that is not trusted (see trustedSid) add, change or delete
// files; or that parent lets one make the folder first; or a parent lets one rename,
// delete or re-permission what lies below it; or one of them is a link or not the
// trusted's own.
std::wstring installFolderProblem(const std::vector<FolderFacts> &way,
                                  const std::wstring &installer);

// What stands at a path the installer owns, as found.
struct EntryFacts {
    bool exists = false;
    bool directory = false;
    bool pathSaysLink = false; // the entry's attributes, read by path, say reparse point
    bool handleIsLink = false; // the handle opened without following is on a reparse point
    std::wstring owner;        // a SID; empty where it cannot be read
    unsigned long links = 1;   // the names the file has (hard links); 0 where unknown
};

// What the installer does with the data folder it found.
enum class FolderStep {
    Create,    // nothing there: made anew, its rights given at creation
    Keep,      // a folder of a trusted owner (an earlier install's): kept, rights set anew
    MoveAside, // anything else: moved aside, never followed nor deleted, then made anew
    Refuse,    // a link the system followed although asked not to: nothing can be done to
               // the entry itself, so nothing is done at all
};

FolderStep dataFolderStep(const EntryFacts &found, const std::wstring &installer);

// Whether the installer gives the entry of the data folder it found what a new file gets
// there: only a plain file that has this one name. A second name (a hard link) may be a
// file anywhere else on the volume, which must not get the operators' rights.
bool regrantsFile(const EntryFacts &entry);

// Whether the files already in the data folder get their rights anew: where the folder was
// kept and the operators' group changed (`before`, the group the last install gave, a SID;
// `group`, this run's).
bool regrantsFiles(FolderStep step, const std::wstring &before, const std::wstring &group);

// The name of the data folder in the folder of all users' program data.
inline constexpr wchar_t DataFolderName[] = L"Ostrel";

// Why `dataFolder` may not be the data folder, empty where it may: only DataFolderName in
// `commonAppData` (Windows' folder of all users' program data) is, whatever was given on
// the command line.
std::wstring dataFolderProblem(const std::wstring &dataFolder, const std::wstring &commonAppData);

// The installing account the installer trusts as an owner of folders (see trustedSid):
// on an install the account `userSid` where Windows Installer found it an administrator
// (`administrator`), else none; on later runs the one the install trusted (`remembered`).
// A standard user whose install was elevated for them (over the shoulder, by Group Policy
// or AlwaysInstallElevated) is not trusted with what they made before.
std::wstring trustedInstaller(RunKind kind, const std::wstring &userSid, bool administrator,
                              const std::wstring &remembered);

// Whether a removal may empty and delete the data folder it found: only a folder the
// installer itself would keep.
inline bool mayPurge(const EntryFacts &found, const std::wstring &installer)
{
    return found.exists && dataFolderStep(found, installer) == FolderStep::Keep;
}

// The names a folder or file the installer moves out of the way gets: its own name, this
// marker and the time (install::timestamp form), then a number where needed.
inline constexpr wchar_t MovedAsideMarker[] = L".moved-aside-"; // what stood at the data folder
inline constexpr wchar_t FailedInstallMarker[] = L".failed-install-"; // the one a failed run made

// The layout's journal. LayOut notes each step it takes, before it takes it (what it makes:
// just after), in a registry value only administrators may change; after LayOut's process
// died, the rollback (RepairLayOut) undoes them from it, last first, each only where the
// entry found is still the one noted (its file identity). Where LayOut ends, with its work
// done or undone, the journal goes.
enum class JournalStep {
    MovedAside, // `path` (the data folder) moved to `aside`
    MadeFolder, // `path` (the data folder) made
    Rights,     // `path` (the data folder or a file in it) given new rights; `rights` the old
    MadeFile,   // `path` (a file in the data folder) made
    LinkAside,  // `path` (the link's name in the install folder) moved to `aside`
    MadeLink,   // `path` (the link's name) made a link (noted once made)
};
struct JournalEntry {
    JournalStep step = JournalStep::MadeFile;
    std::wstring path;
    std::wstring aside;
    std::wstring identity; // the entry's file identity as text
    std::wstring rights;   // Rights: SDDL; empty for every other step
};

// The journal's line for `entry`: its fields separated by '|', which no path holds; the old
// rights come last, as SDDL may hold '|' (a condition's "||").
std::wstring journalLine(const JournalEntry &entry);

// What a repair after a crash undoes, last first: the journal's entries that act on the
// data folder `dataFolder`, a file directly in it, or the link's name in `installFolder`,
// and move them only to a name beside them of the installer's own form; every other line
// is dropped (malformed, or naming anything else).
std::vector<JournalEntry> repairPlan(const std::vector<std::wstring> &journal,
                                     const std::wstring &installFolder,
                                     const std::wstring &dataFolder);

} // namespace install
