// The Windows installer's decisions, as tables: the settings each kind of run acts on,
// the operators' groups it refuses, the install folders it refuses and what it does with
// the data folder it finds. Run natively and under Wine; most rows are what Wine cannot
// make (other owners, junctions, a standard user's repair).

#include "InstallRules.h"

#include <QTest>

using namespace install;

// Feeds made-up facts about runs, folders, groups and journal lines to the installer's decision
// functions and compares their answers, without touching a disk or an account. Most slots come in
// pairs: the one ending in _data fills a table, and its partner runs once for each row. Functions
// that look for a problem return a reason, and an empty one means allowed. The folder cases share
// the facts built by the helpers below and change one detail at a time. These declarations let the
// types travel through the tables' columns.
Q_DECLARE_METATYPE(RunKind)
Q_DECLARE_METATYPE(FolderStep)
Q_DECLARE_METATYPE(install::GroupFound)
Q_DECLARE_METATYPE(EntryFacts)
Q_DECLARE_METATYPE(std::vector<FolderFacts>)
Q_DECLARE_METATYPE(std::wstring)

namespace
{

const std::wstring Installer = L"S-1-5-21-7-8-9-1105"; // the administrator who installed
const std::wstring Operator = L"S-1-5-21-7-8-9-1201";  // a standard user of the lab PC
// Owns Program Files and the drive roots in the facts below. Rows that expect no problem there
// hold only while the rules accept this owner.
const std::wstring TI = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// QCOMPARE prints a QString readably when a check fails. The conversion also copes with wchar_t
// being 16 bits wide on Windows and 32 elsewhere.
QString text(const std::wstring &value)
{
    return QString::fromStdWString(value);
}

// Program Files as Windows makes it: owned by TrustedInstaller, users may read.
FolderFacts programFiles()
{
    // The fields are the path, whether it exists, whether it is a link, the owner and the rules. A
    // rule holds the SID, the mask, whether it allows, whether it is inherit-only, and whether new
    // folders and new files get it. The last rule here is inherit-only: it grants nothing on
    // Program Files itself.
    return {L"C:\\Program Files",
            true,
            false,
            TI,
            {{TI, 0x1f01ff, true, false, true, true},
             {L"S-1-5-18", 0x1f01ff, true, false, true, true},
             {L"S-1-5-32-544", 0x1f01ff, true, false, true, true},
             {L"S-1-5-32-545", 0x1200a9, true, false, true, true},
             {L"S-1-3-0", 0x10000000, true, true, true, true}}};
}

// A drive's root: authenticated users may make folders there, which then give them
// write and delete (the inherit-only rule).
FolderFacts driveRoot(const std::wstring &path)
{
    // The two rules for S-1-5-11 differ in reach. The first acts on the root alone and is not
    // passed on; the second skips the root and lands on what is made in it. So the root is
    // harmless above Program Files but not as the direct parent of a new install folder.
    return {path,
            true,
            false,
            TI,
            {{L"S-1-5-32-544", 0x1f01ff, true, false, true, true},
             {L"S-1-5-18", 0x1f01ff, true, false, true, true},
             {L"S-1-5-11", 0x4, true, false, false, false},
             {L"S-1-5-11", 0x10000 | 0x40000000 | 0x20000000 | 0x80000000, true, true, true, true},
             {L"S-1-5-32-545", 0x1200a9, true, false, true, true}}};
}

// With no owner and no rules of its own, such a folder can only be judged by the next one up the
// way, whose rules it would inherit.
FolderFacts absent(const std::wstring &path)
{
    return {path, false, false, {}, {}};
}

} // namespace

// Qt Test finds a table by its test's name plus _data, so the two must be renamed together. The
// class keeps no members: each row builds its input afresh, and the order of the slots does not
// matter.
class InstallRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settingsForEachRun_data();
    void settingsForEachRun();
    void operatorsGroup_data();
    void operatorsGroup();
    void installFolder_data();
    void installFolder();
    void dataFolder_data();
    void dataFolder();
    void dataRights_data();
    void dataRights();
    void dataRightsAsSddl();
    void purgeableNames_data();
    void purgeableNames();
    void presetChoices();
    void filesGivenRights_data();
    void filesGivenRights();
    void onlyTheOneDataFolder_data();
    void onlyTheOneDataFolder();
    void whoIsTrustedAsInstaller_data();
    void whoIsTrustedAsInstaller();
    void groupLookedUp_data();
    void groupLookedUp();
    void repairAfterACrash_data();
    void repairAfterACrash();
    void repairUndoesLastFirst();
    void repairAtADrivesRoot();
};

// The first five columns are input: the kind of run, three values given for this run, and the
// group remembered from an earlier one. Values must be streamed in the order of the columns and
// with their types; a plain literal becomes a QString on the way.
void InstallRulesTest::settingsForEachRun_data()
{
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<QString>("givenGroup");
    QTest::addColumn<QString>("givenCard");
    QTest::addColumn<QString>("givenPurge");
    QTest::addColumn<QString>("remembered");
    // From here on the columns are expectations, which the test names again in its QTEST lines.
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("lookUp");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("purge");
    QTest::addColumn<QString>("ignored");

    // With neither a given nor a remembered group, the choice falls to the built-in Users group.
    // It is written as a SID because the group's name differs with the language of Windows.
    QTest::newRow("first install, nothing given: Users")
        << RunKind::Install << ""
        << ""
        << ""
        << ""
        << "S-1-5-32-545" << true << "" << false << "";
    QTest::newRow("first install, a group and a preset")
        << RunKind::Install << "Lab operators"
        << "MNI"
        << ""
        << ""
        << "Lab operators" << true << "MNI" << false << "";
    QTest::newRow("upgrade naming no group keeps the remembered one")
        << RunKind::Install << ""
        << ""
        << ""
        << "S-1-5-32-547"
        << "S-1-5-32-547" << true << "" << false << "";
    // Shows the order of preference on an install: S-1-5-11 is given and wins over the remembered
    // S-1-5-32-547, which in turn wins over the default in the row above.
    QTest::newRow("upgrade by an administrator may name a new group")
        << RunKind::Install << "S-1-5-11"
        << ""
        << ""
        << "S-1-5-32-547"
        << "S-1-5-11" << true << "" << false << "";
    // A setting that has no meaning for the run does not stop it; its name is handed back as
    // ignored.
    QTest::newRow("install: PURGEDATA means nothing")
        << RunKind::Install << ""
        << ""
        << "1"
        << ""
        << "S-1-5-32-545" << true << "" << false << "PURGEDATA";
    // A repair takes nothing from its command line, since a standard user may start it. All three
    // given names come back in one string, parted by blanks, and the group is the remembered one,
    // with no new lookup.
    QTest::newRow("repair naming Everyone and a preset: ignored, remembered SID not looked up")
        << RunKind::Maintenance << "S-1-1-0"
        << "MNI"
        << "1"
        << "S-1-5-21-7-8-9-3001"
        << "S-1-5-21-7-8-9-3001" << false << "" << false << "DATAGROUP CARDTYPE PURGEDATA";
    QTest::newRow("repair with nothing given") << RunKind::Maintenance << ""
                                               << ""
                                               << ""
                                               << "S-1-5-32-545"
                                               << "S-1-5-32-545" << false << "" << false << "";
    // A removal grants nothing, so its group is empty even though one is remembered.
    QTest::newRow("removal with PURGEDATA=1") << RunKind::Removal << ""
                                              << ""
                                              << "1"
                                              << "S-1-5-32-545"
                                              << "" << false << "" << true << "";
    // Purging deletes data, so a value other than 1 keeps it. Unlike PURGEDATA on an install, this
    // value is not listed as ignored.
    QTest::newRow("removal with PURGEDATA=yes: kept") << RunKind::Removal << ""
                                                      << ""
                                                      << "yes"
                                                      << ""
                                                      << "" << false << "" << false << "";
}

void InstallRulesTest::settingsForEachRun()
{
    QFETCH(RunKind, kind);
    QFETCH(QString, givenGroup);
    QFETCH(QString, givenCard);
    QFETCH(QString, givenPurge);
    QFETCH(QString, remembered);
    // The three given values travel as one group of strings in the order group, card, purge.
    // Swapping two would still compile; the first-install row with a group and a preset would show
    // it.
    const Settings settings = settingsFor(
        kind, {givenGroup.toStdWString(), givenCard.toStdWString(), givenPurge.toStdWString()},
        remembered.toStdWString());
    QTEST(text(settings.group), "group");
    QTEST(settings.lookUpGroup, "lookUp");
    QTEST(text(settings.card), "card");
    QTEST(settings.purge, "purge");
    QTEST(text(settings.ignored), "ignored");
}

void InstallRulesTest::operatorsGroup_data()
{
    QTest::addColumn<QString>("sid");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("Users") << "S-1-5-32-545" << true;
    QTest::newRow("Power Users") << "S-1-5-32-547" << true;
    QTest::newRow("Authenticated Users") << "S-1-5-11" << true;
    // This SID and that of Domain Guests below differ just in the last number, 1108 against 514,
    // so the decision has to look at the end of a domain SID and not at its domain.
    QTest::newRow("a domain group") << "S-1-5-21-1004336348-1177238915-682003330-1108" << true;
    QTest::newRow("a cloud directory's group") << "S-1-12-1-1-2-3-4" << true;
    QTest::newRow("Everyone") << "S-1-1-0" << false;
    QTest::newRow("Anonymous Logon") << "S-1-5-7" << false;
    QTest::newRow("Guests") << "S-1-5-32-546" << false;
    QTest::newRow("Domain Guests") << "S-1-5-21-1004336348-1177238915-682003330-514" << false;
    QTest::newRow("Network") << "S-1-5-2" << false;
    QTest::newRow("Interactive") << "S-1-5-4" << false;
    QTest::newRow("Local") << "S-1-2-0" << false;
    QTest::newRow("Null SID") << "S-1-0-0" << false;
    // Spelling must not get a refused group through: SIDs are compared without regard to case.
    QTest::newRow("lower case everyone") << "s-1-1-0" << false;
    // The letter x makes this no SID at all, and text that cannot be read as one is refused rather
    // than passed on.
    QTest::newRow("no SID") << "S-1-5-32-5x5" << false;
}

void InstallRulesTest::operatorsGroup()
{
    QFETCH(QString, sid);
    QFETCH(bool, allowed);
    // Compares whether there is a reason, not its wording, so messages can be reworded without
    // touching this table.
    QCOMPARE(refusedGroupReason(sid.toStdWString()).empty(), allowed);
}

// A way starts with the install folder and goes up parent by parent towards the drive's root. The
// order matters: the first entry is judged as the folder itself, the later ones as what stands
// above it.
void InstallRulesTest::installFolder_data()
{
    QTest::addColumn<std::vector<FolderFacts>>("way");
    QTest::addColumn<QString>("problem"); // a part of the reason, empty where allowed

    // The starting point for most rows: a folder that exists, belongs to SYSTEM and carries the
    // rules of Program Files. The variants below copy it and change one fact, so that fact alone
    // explains the different answer.
    const FolderFacts laidOut = {L"C:\\Program Files\\Ostrel", true, false, L"S-1-5-18",
                                 programFiles().rules};
    QTest::newRow("Program Files, not made yet")
        << std::vector<FolderFacts>{absent(L"C:\\Program Files\\Ostrel"), programFiles(),
                                    driveRoot(L"C:\\")}
        << "";
    QTest::newRow("Program Files, made by the installer")
        << std::vector<FolderFacts>{laidOut, programFiles(), driveRoot(L"C:\\")} << "";
    QTest::newRow("a new folder at a drive's root inherits users' write")
        << std::vector<FolderFacts>{absent(L"D:\\Ostrel"), driveRoot(L"D:\\")}
        << "a folder made in D:\\";
    // Accepted because this owner is the very SID the test passes as the trusted installer; the
    // next variant, with a standard user as owner, is refused.
    FolderFacts mine = laidOut;
    mine.owner = Installer;
    QTest::newRow("a folder the installing administrator owns")
        << std::vector<FolderFacts>{mine, programFiles(), driveRoot(L"C:\\")} << "";
    FolderFacts operators = laidOut;
    operators.owner = Operator;
    QTest::newRow("a folder a standard user made first")
        << std::vector<FolderFacts>{operators, programFiles(), driveRoot(L"C:\\")}
        << "not an administrator";
    // An empty owner stands for one that could not be read. Not knowing counts against the folder.
    FolderFacts unreadable = laidOut;
    unreadable.owner.clear();
    QTest::newRow("a folder whose owner cannot be read")
        << std::vector<FolderFacts>{unreadable, programFiles(), driveRoot(L"C:\\")}
        << "cannot be checked";
    // Compared with the read mask 0x1200a9, this one has 0x10116 more: adding files (0x2) and
    // folders (0x4), writing both sorts of attributes (0x10 and 0x100) and delete (0x10000).
    FolderFacts writable = laidOut;
    writable.rules.push_back({L"S-1-5-32-545", 0x1301bf, true, false, true, true});
    QTest::newRow("a folder users may write")
        << std::vector<FolderFacts>{writable, programFiles(), driveRoot(L"C:\\")}
        << "add, change or delete";
    // The mask is full control, but the third field is false, so the rule takes rights away. A
    // check that looked at masks alone would refuse this folder.
    FolderFacts denied = laidOut;
    denied.rules.push_back({L"S-1-1-0", 0x1f01ff, false, false, true});
    QTest::newRow("a rule that denies is no grant")
        << std::vector<FolderFacts>{denied, programFiles(), driveRoot(L"C:\\")} << "";
    // A parent outside Program Files that is in order: Administrators own it and others only read.
    // The next variants each add one rule to a copy of it.
    FolderFacts tools = {L"C:\\Tools",
                         true,
                         false,
                         L"S-1-5-32-544",
                         {{L"S-1-5-32-544", 0x1f01ff, true, false, true, true},
                          {L"S-1-5-11", 0x1200a9, true, false, true, true}}};
    QTest::newRow("a parent users may only read")
        << std::vector<FolderFacts>{absent(L"C:\\Tools\\Ostrel"), tools, driveRoot(L"C:\\")} << "";
    // The added rule is not inherited, so nothing inside the new folder would be writable. But a
    // user could create Ostrel before the installer does and would then own it, which is the case
    // refused above for a standard user's folder.
    FolderFacts makeFirst = tools;
    makeFirst.rules.push_back({L"S-1-5-11", 0x4, true, false, false, false});
    QTest::newRow("a parent where users may make folders: one could make it first")
        << std::vector<FolderFacts>{absent(L"C:\\Tools\\Ostrel"), makeFirst, driveRoot(L"C:\\")}
        << "make the folder first";
    // Inherit-only and for files alone: the rule grants nothing on C:\Tools and nothing on the new
    // folder itself, yet the program's files would become writable. The check therefore has to
    // follow what is passed on to files, too.
    FolderFacts filesBelow = tools;
    filesBelow.rules.push_back({L"S-1-5-11", 0x1301bf, true, true, false, true});
    QTest::newRow("a parent whose files users may write: the new folder's files inherit it")
        << std::vector<FolderFacts>{absent(L"C:\\Tools\\Ostrel"), filesBelow, driveRoot(L"C:\\")}
        << "a folder made in C:\\Tools";
    // The same kind of rule on the install folder itself. Skipping inherit-only rules as harmless
    // would miss that users get full control of each file put here.
    FolderFacts filesInside = laidOut;
    filesInside.rules.push_back({L"S-1-5-32-545", 0x1f01ff, true, true, false, true});
    QTest::newRow("an install folder whose files users may change")
        << std::vector<FolderFacts>{filesInside, programFiles(), driveRoot(L"C:\\")}
        << "add, change or delete";
    // Changes the shared facts themselves, so it must stay below the copies and rows that use them
    // unchanged. The right 0x40 deletes entries of a folder whatever the entries' own rules say,
    // so users could swap the install folder for another.
    tools.rules.push_back({L"S-1-5-11", 0x40, true, false, false, false});
    QTest::newRow("a parent whose entries users may delete")
        << std::vector<FolderFacts>{laidOut, tools, driveRoot(L"C:\\")} << "rename or delete";
    FolderFacts junction = programFiles();
    junction.link = true;
    // The mask is a plain read mask that would pass by itself. What refuses the folder is the
    // cleared flag: a rule that cannot be judged may grant more than it seems to.
    FolderFacts conditional = laidOut;
    conditional.rules.push_back({L"S-1-5-32-545", 0x1200a9, true, false, true, true});
    conditional.rules.back().understood = false;
    QTest::newRow("a rule of a kind the installer cannot judge (conditional, object)")
        << std::vector<FolderFacts>{conditional, programFiles(), driveRoot(L"C:\\")}
        << "cannot judge";
    // Takes over the same rule, flag included, to show that the folders above are held to it as
    // well.
    FolderFacts conditionalAbove = programFiles();
    conditionalAbove.rules.push_back(conditional.rules.back());
    QTest::newRow("... also in a parent")
        << std::vector<FolderFacts>{laidOut, conditionalAbove, driveRoot(L"C:\\")}
        << "cannot judge";
    QTest::newRow("a parent that is a junction")
        << std::vector<FolderFacts>{laidOut, junction, driveRoot(L"C:\\")} << "junction";
    // Here the owner is the installing account and everyone else may only read. The third rule,
    // for Everyone, is the one the next variant changes by its index, so the order of these rules
    // matters.
    FolderFacts wineRoot = {L"C:\\",
                            true,
                            false,
                            Installer,
                            {{L"S-1-5-18", 0x1f01ff, true, false, true, true},
                             {Installer, 0x1f01ff, true, false, true, true},
                             {L"S-1-1-0", 0x1200a9, true, false, true, true}}};
    QTest::newRow("Wine's face of a folder of mode 0755")
        << std::vector<FolderFacts>{absent(L"C:\\Program Files\\Ostrel"), wineRoot} << "";
    // Index 2 is Everyone's rule. Its new mask adds write and delete rights that a folder made
    // here would inherit, so the fault is reported against the parent.
    FolderFacts wineOpen = wineRoot;
    wineOpen.rules[2].mask = 0x1301ff;
    QTest::newRow("Wine's face of a folder of mode 0777")
        << std::vector<FolderFacts>{absent(L"C:\\lab\\Ostrel"), wineOpen}
        << "a folder made in C:\\";
}

void InstallRulesTest::installFolder()
{
    QFETCH(std::vector<FolderFacts>, way);
    QFETCH(QString, problem);
    const QString found = text(installFolderProblem(way, Installer));
    // The empty case needs its own comparison: every string contains the empty string, so the
    // other branch would accept any refusal at all.
    if (problem.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
}

// The facts are, in order: something exists, it is a folder, it is a link, it was opened as itself
// and not through the link, and its owner. In this table a folder is purgeable exactly where it
// would also be kept.
void InstallRulesTest::dataFolder_data()
{
    QTest::addColumn<EntryFacts>("found");
    QTest::addColumn<FolderStep>("step");
    QTest::addColumn<bool>("purgeable");
    QTest::newRow("nothing there") << EntryFacts{} << FolderStep::Create << false;
    QTest::newRow("an earlier install's, owned by the Administrators")
        << EntryFacts{true, true, false, false, L"S-1-5-32-544"} << FolderStep::Keep << true;
    QTest::newRow("made by SYSTEM")
        << EntryFacts{true, true, false, false, L"S-1-5-18"} << FolderStep::Keep << true;
    QTest::newRow("made by the installing administrator")
        << EntryFacts{true, true, false, false, Installer} << FolderStep::Keep << true;
    // The owner of a folder can always change its rights, so new rules on this one would not hold.
    // It is moved out of the way, and a removal may not purge it either.
    QTest::newRow("a plain folder a standard user made first")
        << EntryFacts{true, true, false, false, Operator} << FolderStep::MoveAside << false;
    QTest::newRow("an owner that cannot be read")
        << EntryFacts{true, true, false, false, L""} << FolderStep::MoveAside << false;
    QTest::newRow("a junction a standard user made, opened as itself")
        << EntryFacts{true, true, true, true, Operator} << FolderStep::MoveAside << false;
    // A trusted owner does not help here: being a link is enough to have it moved aside, since it
    // may lead anywhere.
    QTest::newRow("a junction owned by the Administrators is still a link")
        << EntryFacts{true, true, true, true, L"S-1-5-32-544"} << FolderStep::MoveAside << false;
    QTest::newRow("a file in the folder's place")
        << EntryFacts{true, false, false, false, Operator} << FolderStep::MoveAside << false;
    // The fourth fact is false, so what was opened is the link's target. Moving that would act on
    // some other folder, hence the run is refused instead.
    QTest::newRow("a link the system followed (Wine's symbolic links)")
        << EntryFacts{true, true, true, false, Installer} << FolderStep::Refuse << false;
}

void InstallRulesTest::dataFolder()
{
    QFETCH(EntryFacts, found);
    QTEST(dataFolderStep(found, Installer), "step");
    QTEST(mayPurge(found, Installer), "purgeable");
}

// Who may do what to the data folder and its files, judged from the very rules the installer
// gives them.
void InstallRulesTest::dataRights_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("onFolder"); // else on a file in it
    QTest::addColumn<bool>("owner");    // the file's owner: the operator who saved it
    // Bits named in neither mask are left open. For the group on a file, for instance, the right
    // to run it is not checked either way.
    QTest::addColumn<unsigned long>("has");
    QTest::addColumn<unsigned long>("hasNot");
    using namespace right;
    // The second SID stands in no rule of its own, so whatever it gets comes from the rule for
    // Everyone.
    const QString group = QStringLiteral("S-1-5-21-7-8-9-3001"),
                  anyone = QStringLiteral("S-1-5-21-7-8-9-1999");
    // Three ways to more rights than given: writing the rules, taking ownership and then writing
    // them, or full control, which includes both.
    const unsigned long changesRights = WriteDac | WriteOwner | GenericAll;
    // DeleteChild is granted but Delete is not: operators may remove what lies in the folder, not
    // the folder itself. Adding folders is withheld as well, so the data stays flat.
    QTest::newRow("the group on the folder: lists, adds files, deletes or replaces any")
        << group << true << false << (ListOrRead | AddFileOrWrite | DeleteChild | TraverseOrRun)
        << (changesRights | Delete | AddFolderOrAppend | WriteAttributes | WriteExtended);
    QTest::newRow("the group on a file: reads, writes, deletes")
        << group << false << false << (ListOrRead | AddFileOrWrite | Delete) << changesRights;
    // Windows normally lets an owner rewrite a file's rights. A rule for the SID S-1-3-4, the
    // owner's rights, replaces that privilege, and this row fails if the rule is lost.
    QTest::newRow("an operator on the file they saved: no more")
        << group << false << true << (ListOrRead | AddFileOrWrite | Delete) << changesRights;
    QTest::newRow("anyone else on the folder: reads")
        << anyone << true << false << (ListOrRead | TraverseOrRun)
        << (changesRights | Delete | AddFileOrWrite | AddFolderOrAppend | DeleteChild);
    QTest::newRow("anyone else on a file: reads")
        << anyone << false << false << ListOrRead
        << (changesRights | Delete | AddFileOrWrite | AddFolderOrAppend | WriteAttributes);
    // The suffix gives the zero the type of the column; a plain 0 would be an int, which Qt Test
    // rejects.
    QTest::newRow("the Administrators on a file")
        << QString::fromWCharArray(AdministratorsSid) << false << false << All << 0ul;
    QTest::newRow("SYSTEM on the folder")
        << QString::fromWCharArray(SystemSid) << true << false << All << 0ul;
}

void InstallRulesTest::dataRights()
{
    QFETCH(QString, who);
    QFETCH(bool, onFolder);
    QFETCH(bool, owner);
    QFETCH(unsigned long, has);
    QFETCH(unsigned long, hasNot);
    const std::wstring group = L"S-1-5-21-7-8-9-3001";
    const std::vector<AccessRule> folder = dataFolderRules(group);
    // For a file the folder's rules are first reduced to what a new file inherits, so both halves
    // of the table rest on the same list.
    const unsigned long rights =
        rightsOf(onFolder ? folder : rulesOfNewFiles(folder), who.toStdWString(), owner);
    // Every bit of the first mask must be there, and below not one bit of the second; comparing
    // with nonzero would accept a single matching bit. The message shows the rights in
    // hexadecimal.
    QVERIFY2((rights & has) == has, qPrintable(QString::number(rights, 16)));
    QVERIFY2((rights & hasNot) == 0, qPrintable(QString::number(rights, 16)));
}

// The rights as Windows is given them: the folder's protected from what is above, owned by
// the Administrators; a file's exactly what the folder passes on, every rule of it.
void InstallRulesTest::dataRightsAsSddl()
{
    const std::wstring users = DefaultGroup;
    // The group has two rules. On the folder it gets 0x1200eb, which is the read mask 0x1200a9
    // plus 0x42: add files (0x2) and delete entries (0x40). The inherit-only 0x13019f is meant for
    // files and includes delete.
    QCOMPARE(text(dataFolderRights(users)),
             QStringLiteral("O:BAG:SYD:PAI(A;OICI;FA;;;S-1-5-18)(A;OICI;FA;;;S-1-5-32-544)"
                            "(A;OICI;0x1200a9;;;S-1-1-0)(A;;0x1200eb;;;S-1-5-32-545)"
                            "(A;OIIO;0x13019f;;;S-1-5-32-545)(A;OIIO;0x13019f;;;S-1-3-4)"));
    // Five of the folder's six rules return here marked as inherited. The missing one is the
    // group's rule without inheritance flags, which ends at the folder.
    QCOMPARE(text(dataFileRights(users)),
             QStringLiteral("D:AI(A;ID;FA;;;S-1-5-18)(A;ID;FA;;;S-1-5-32-544)"
                            "(A;ID;0x1200a9;;;S-1-1-0)(A;ID;0x13019f;;;S-1-5-32-545)"
                            "(A;ID;0x13019f;;;S-1-3-4)"));
    int passedOn = 0;
    for (const AccessRule &rule : dataFolderRules(users))
        passedOn += rule.toNewFiles;
    // The count is 5 for this list. Comparing sizes catches a rule that is dropped or doubled when
    // the files' list is made.
    QCOMPARE(int(rulesOfNewFiles(dataFolderRules(users)).size()), passedOn);
}

// Purging removes files by name, so the whole name has to fit. The rows set a near miss beside the
// forms that are accepted.
void InstallRulesTest::purgeableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("purged");
    QTest::newRow("the stored choice") << "cardtype.txt" << true;
    QTest::newRow("a kept hand-made file") << "cardtype.txt.before-install" << true;
    QTest::newRow("... the second") << "cardtype.txt.before-install-2" << true;
    QTest::newRow("... the 99th") << "cardtype.txt.before-install-99" << true;
    // The ending has exactly six characters, a1B2c3. The two rows after it have five and seven and
    // are kept.
    QTest::newRow("a killed save's temporary file") << ".cardtype.txt.verloom-a1B2c3" << true;
    QTest::newRow("a temporary name one letter short") << ".cardtype.txt.verloom-a1B2c" << false;
    QTest::newRow("a temporary name one letter long") << ".cardtype.txt.verloom-a1B2c3d" << false;
    QTest::newRow("someone's notes") << "cardtype.txt.notes" << false;
    // After the marker comes nothing or a number, as in -2 or -99. A word there makes it someone
    // else's file.
    QTest::newRow("a name after the kept one") << "cardtype.txt.before-install-old" << false;
    // File names are matched with their case, unlike the path of the data folder further down,
    // which is compared without it.
    QTest::newRow("another case") << "CARDTYPE.TXT" << false;
    QTest::newRow("another file") << "lab.cfg" << false;
}

void InstallRulesTest::purgeableNames()
{
    QFETCH(QString, name);
    QTEST(purgeable(name.toStdWString()), "purged");
}

void InstallRulesTest::presetChoices()
{
    QCOMPARE(text(presetChoicesText()), QStringLiteral("NI, EXACQ or MNI"));
    // The empty string is valid and means that no preset was given.
    for (const wchar_t *card : {L"", L"NI", L"EXACQ", L"MNI"})
        QVERIFY(isPresetChoice(card));
    // The token must be bare: the line end that the stored file carries is not part of the choice,
    // and neither blanks nor lower case are tidied up.
    for (const wchar_t *card : {L"ni", L"NI\r\n", L" NI", L"ask", L"E"})
        QVERIFY(!isPresetChoice(card));
}

// On an upgrade or repair, which files already in the data folder get their rights anew.
void InstallRulesTest::filesGivenRights_data()
{
    QTest::addColumn<FolderStep>("step");
    QTest::addColumn<QString>("before"); // the group the last install gave
    QTest::addColumn<EntryFacts>("entry");
    QTest::addColumn<bool>("given");
    const QString users = QStringLiteral("S-1-5-32-545");
    const QString lab = QStringLiteral("S-1-5-21-7-8-9-3001");
    // The owner is a standard user, and the file still gets new rights: files saved by operators
    // are the very ones a change of group has to reach.
    EntryFacts file{true, false, false, false, Operator};
    QTest::newRow("a new group: a saved file") << FolderStep::Keep << users << file << true;
    QTest::newRow("the same group: nothing") << FolderStep::Keep << lab << file << false;
    // Without ignoring case, the same group written differently would look new and set every
    // file's rights again.
    QTest::newRow("... in another case") << FolderStep::Keep << lab.toLower() << file << false;
    // With no remembered group there is no telling what rights the files have, so it counts as a
    // change.
    QTest::newRow("no group remembered: given") << FolderStep::Keep << QString() << file << true;
    QTest::newRow("a folder made anew holds nothing to give")
        << FolderStep::Create << users << file << false;
    // Rights belong to the file and not to one of its names. With two links, new rights set here
    // would also apply under the other name, outside this folder.
    EntryFacts hardLink = file;
    hardLink.links = 2;
    QTest::newRow("a hard link (the file may lie anywhere on the volume)")
        << FolderStep::Keep << users << hardLink << false;
    // Both forms of link are passed over, whether it was opened as itself or followed to its
    // target; new rights would otherwise land on a file elsewhere.
    EntryFacts link{true, false, true, true, Operator};
    QTest::newRow("a symbolic link") << FolderStep::Keep << users << link << false;
    EntryFacts followed{true, false, true, false, Operator};
    QTest::newRow("a link the system followed") << FolderStep::Keep << users << followed << false;
    EntryFacts folder{true, true, false, false, Operator};
    QTest::newRow("a folder") << FolderStep::Keep << users << folder << false;
}

void InstallRulesTest::filesGivenRights()
{
    QFETCH(FolderStep, step);
    QFETCH(QString, before);
    QFETCH(EntryFacts, entry);
    const std::wstring lab = L"S-1-5-21-7-8-9-3001";
    // Two questions have to agree: whether this run changes rights at all, from the step and the
    // two groups, and whether this entry may be touched. The rows vary one side while the other
    // would say yes.
    QTEST(regrantsFiles(step, before.toStdWString(), lab) && regrantsFile(entry), "given");
}

void InstallRulesTest::onlyTheOneDataFolder_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("commonAppData");
    QTest::addColumn<bool>("allowed");
    const QString programData = QStringLiteral("C:\\ProgramData");
    // Both paths end in a backslash here and in neither case does it count; the other rows leave
    // it out.
    QTest::newRow("as Windows Installer resolves it") << "C:\\ProgramData\\Ostrel\\"
                                                      << "C:\\ProgramData\\" << true;
    QTest::newRow("in another case") << "c:\\programdata\\ostrel" << programData << true;
    QTest::newRow("another folder given on the command line")
        << "C:\\lab\\Ostrel" << programData << false;
    QTest::newRow("a folder inside it") << "C:\\ProgramData\\Ostrel\\x" << programData << false;
    // Read as text, the path begins with the right folder, but it leads to C:\Ostrel. A comparison
    // by prefix would let it through.
    QTest::newRow("through a relative step")
        << "C:\\ProgramData\\..\\Ostrel" << programData << false;
    // Joining an empty base with the folder's name gives exactly the path in this row, so a plain
    // comparison would match. The unknown base has to be refused first.
    QTest::newRow("no folder of program data known") << "\\Ostrel" << QString() << false;
}

void InstallRulesTest::onlyTheOneDataFolder()
{
    QFETCH(QString, given);
    QFETCH(QString, commonAppData);
    QTEST(dataFolderProblem(given.toStdWString(), commonAppData.toStdWString()).empty(), "allowed");
}

// An empty result means that no personal account is trusted as an owner beside the built-in ones.
void InstallRulesTest::whoIsTrustedAsInstaller_data()
{
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("trusted");
    const QString installer = text(Installer);
    QTest::newRow("an administrator's install")
        << RunKind::Install << true << QString() << installer;
    // The run has high rights, but the account behind it is a standard user. Trusting it would let
    // a folder that user made pass the owner checks above.
    QTest::newRow("a standard user's install, elevated for them (over the shoulder, Group "
                  "Policy, AlwaysInstallElevated)")
        << RunKind::Install << false << QString() << QString();
    // An install decides anew and does not fall back on the remembered account, even when there is
    // one.
    QTest::newRow("... also where an earlier install trusted someone")
        << RunKind::Install << false << text(Operator) << QString();
    // The account is read from memory and not from who starts the repair: the flag is false here,
    // yet the installer stays trusted.
    QTest::newRow("a repair: whom the install trusted, whoever starts it")
        << RunKind::Maintenance << false << installer << installer;
    // The reverse also holds: an administrator who starts a repair does not become trusted by it.
    QTest::newRow("a repair after a standard user's install")
        << RunKind::Maintenance << true << QString() << QString();
    QTest::newRow("a removal") << RunKind::Removal << false << installer << installer;
}

void InstallRulesTest::whoIsTrustedAsInstaller()
{
    QFETCH(RunKind, kind);
    QFETCH(bool, administrator);
    QFETCH(QString, remembered);
    QTEST(text(trustedInstaller(kind, Installer, administrator, remembered.toStdWString())),
          "trusted");
}

// What a failed lookup means depends on the form given. A name that finds nothing is useless,
// while a SID can be granted without being resolved, if it may belong to a directory that cannot
// be asked at the moment.
void InstallRulesTest::groupLookedUp_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("asSid");
    QTest::addColumn<install::GroupFound>("found");
    QTest::addColumn<bool>("accepted");
    using install::GroupFound;
    QTest::newRow("a group's name")
        << "LAB\\Ostrel operators" << false << GroupFound::Group << true;
    // Finding an account is not enough: it has to be a group, and the same goes for a SID further
    // down.
    QTest::newRow("a user's name") << "LAB\\alice" << false << GroupFound::NotAGroup << false;
    QTest::newRow("a name not known here")
        << "LAB\\Nobody" << false << GroupFound::Nothing << false;
    QTest::newRow("a group's SID") << "S-1-5-32-545" << true << GroupFound::Group << true;
    QTest::newRow("a user's SID") << "S-1-5-21-1-2-3-1001" << true << GroupFound::NotAGroup
                                  << false;
    // The PC may be off its domain's network during the install, so a well-formed domain SID is
    // taken on trust when the lookup finds nothing.
    QTest::newRow("a domain's SID out of reach now")
        << "S-1-5-21-1004336348-1177238915-682003330-1108" << true << GroupFound::Nothing << true;
    QTest::newRow("a directory's (Entra ID) SID out of reach")
        << "S-1-12-1-1-2-3-4" << true << GroupFound::Nothing << true;
    // Built-in SIDs are known to the PC itself, so no network can be blamed here: a lookup that
    // finds nothing means there is no such group.
    QTest::newRow("a built-in SID this PC does not know")
        << "S-1-5-32-999" << true << GroupFound::Nothing << false;
    QTest::newRow("a made-up authority") << "S-1-99-1" << true << GroupFound::Nothing << false;
}

void InstallRulesTest::groupLookedUp()
{
    QFETCH(QString, given);
    QFETCH(bool, asSid);
    QFETCH(install::GroupFound, found);
    QTEST(groupLookupProblem(given.toStdWString(), asSid, found).empty(), "accepted");
}

// A line of the layout's journal that a repair after a crash acts on, or drops: only the
// data folder, a file directly in it and the link's name, each moved only beside itself
// under the installer's own names.
void InstallRulesTest::repairAfterACrash_data()
{
    // A line has five fields parted by bars: the step, the path, the path moved to, the identity
    // of the file or folder, and the old rights. Fields that a step does not use stay empty.
    QTest::addColumn<std::wstring>("line");
    QTest::addColumn<bool>("repaired");
    const std::wstring data = L"C:\\ProgramData\\Ostrel";
    const std::wstring link = L"C:\\Program Files\\Ostrel\\cardtype.txt";
    // Starts with its own bar. Appended after another bar it leaves the moved-to field empty;
    // where the bars are already written out, substr(1) takes this one off.
    const std::wstring id = L"|00000000000000ab-0102";
    QTest::newRow("the data folder moved aside")
        << L"moved-aside|" + data + L"|" + data + L".moved-aside-20261220-061500" + id + L"|"
        << true;
    QTest::newRow("moved aside into another folder")
        << L"moved-aside|" + data + L"|C:\\Users\\Public\\Ostrel.moved-aside-1" + id + L"|"
        << false;
    // Begins like a proper name beside the folder, but the backslash after the marker leads inside
    // it. What follows the marker must stay a single name.
    QTest::newRow("moved aside down into itself")
        << L"moved-aside|" + data + L"|" + data + L".moved-aside-1\\x" + id + L"|" << false;
    QTest::newRow("moved aside under another form of name")
        << L"moved-aside|" + data + L"|" + data + L".old" + id + L"|" << false;
    QTest::newRow("another folder moved aside")
        << L"moved-aside|C:\\Windows|C:\\Windows.moved-aside-1" + id + L"|" << false;
    QTest::newRow("the data folder made")
        << L"made-folder|" + data + L"||" + id.substr(1) + L"|" << true;
    // Without an identity, a repair could not tell the folder the installer made from one that
    // took its place later, so it leaves it alone.
    QTest::newRow("made, its identity unknown") << L"made-folder|" + data + L"|||" << false;
    QTest::newRow("the data folder's rights")
        << L"rights|" + data + L"|" + id + L"|D:P(A;;FA;;;SY)" << true;
    QTest::newRow("a file's rights in it")
        << L"rights|" + data + L"\\cardtype.txt|" + id + L"|D:(A;;FA;;;SY)" << true;
    // The step exists to put old rights back; with none recorded there is nothing to restore.
    QTest::newRow("rights with no old ones")
        << L"rights|" + data + L"\\cardtype.txt|" + id + L"|" << false;
    QTest::newRow("rights of a file further down")
        << L"rights|" + data + L"\\sub\\f|" + id + L"|D:(A;;FA;;;SY)" << false;
    // Two dots form a single name directly in the folder, but they mean its parent.
    QTest::newRow("rights of the folder above")
        << L"rights|" + data + L"\\..|" + id + L"|D:(A;;FA;;;SY)" << false;
    // The old rights contain two bars themselves, so splitting at every bar would give seven
    // fields. The last field has to take the rest of the line whole, and the test compares it with
    // what was written.
    QTest::newRow("old rights with a condition")
        << L"rights|" + data + L"\\cardtype.txt|" + id + L"|D:(XA;;FA;;;WD;(a || b))" << true;
    // A file that the installer made had no rights before, so a line that claims some does not fit
    // its step.
    QTest::newRow("old rights on a file made")
        << L"made-file|" + data + L"\\cardtype.txt|" + id + L"|D:(A;;FA;;;SY)" << false;
    // Windows drops dots and blanks at the end of a name, so this would open cardtype.txt although
    // the text differs. Such names are rejected, as in the next row.
    QTest::newRow("a name with a trailing dot")
        << L"made-file|" + data + L"\\cardtype.txt.|" + id + L"|" << false;
    QTest::newRow("a name with a trailing blank")
        << L"rights|" + data + L"\\cardtype.txt |" + id + L"|D:(A;;FA;;;SY)" << false;
    // After a colon comes the name of a stream within the file, so this is not the plain name of a
    // file in the folder.
    QTest::newRow("rights of a stream")
        << L"rights|" + data + L"\\cardtype.txt:s|" + id + L"|D:(A;;FA;;;SY)" << false;
    QTest::newRow("rights elsewhere")
        << L"rights|C:\\Windows\\System32\\config|" + id + L"|D:(A;;FA;;;WD)" << false;
    QTest::newRow("a file made in it")
        << L"made-file|" + data + L"\\cardtype.txt|" + id + L"|" << true;
    QTest::newRow("a file made elsewhere")
        << L"made-file|C:\\ProgramData\\other.txt|" + id + L"|" << false;
    // The path starts with the data folder's full text, but the 2 makes it another folder. The
    // match has to end at a backslash.
    QTest::newRow("in a folder of a longer name")
        << L"made-file|" + data + L"2\\cardtype.txt|" + id + L"|" << false;
    QTest::newRow("the data folder in another case")
        << L"made-file|c:\\programdata\\OSTREL\\cardtype.txt|" + id + L"|" << true;
    QTest::newRow("the link's name moved aside")
        << L"link-aside|" + link + L"|" + link + L".replaced-20261220-061500" + id + L"|" << true;
    QTest::newRow("the link's name moved elsewhere")
        << L"link-aside|" + link + L"|C:\\Temp\\cardtype.txt.replaced-1" + id + L"|" << false;
    // The move itself has the right form, but in the install folder just the link's name,
    // cardtype.txt, may be touched and not the program.
    QTest::newRow("another file of the install folder moved aside")
        << L"link-aside|C:\\Program Files\\Ostrel\\verloom.exe|C:\\Program "
           L"Files\\Ostrel\\verloom.exe.replaced-1" +
               id + L"|"
        << false;
    QTest::newRow("the link made") << L"made-link|" + link + L"|" + id + L"|" << true;
    QTest::newRow("a link made, its identity unknown") << L"made-link|" + link + L"|||" << false;
    QTest::newRow("a link made elsewhere")
        << L"made-link|C:\\Program Files\\Ostrel\\verloom.exe|" + id + L"|" << false;
    QTest::newRow("a step of another kind")
        << L"deleted|" + data + L"||" + id.substr(1) + L"|" << false;
    // Step, path, empty field and identity make four fields; the closing bar that would open the
    // fifth is missing.
    QTest::newRow("a field too few") << L"made-folder|" + data + L"|" + id << false;
    // Counted by bars there are six fields. Were the rest taken as old rights, it would still be
    // refused, because a folder that was made has none.
    QTest::newRow("a field too many") << L"made-folder|" + data + L"|" + id + L"||x" << false;
    QTest::newRow("empty") << std::wstring() << false;
}

void InstallRulesTest::repairAfterACrash()
{
    QFETCH(std::wstring, line);
    // With one line in the journal, the plan holds one entry or none, so its size is the whole
    // answer.
    const std::vector<JournalEntry> plan =
        repairPlan({line}, L"C:\\Program Files\\Ostrel", L"C:\\ProgramData\\Ostrel");
    QTEST(plan.size() == 1, "repaired");
    // Writing the entry out again must give the same line, which shows that no field was lost or
    // altered in reading. The size is checked first because front() on an empty vector is
    // undefined.
    if (plan.size() == 1)
        QCOMPARE(text(journalLine(plan.front())), text(line));
}

// A journal as LayOut writes it, through its own lines: repaired last step first.
void InstallRulesTest::repairUndoesLastFirst()
{
    const std::wstring data = L"C:\\ProgramData\\Ostrel", link = L"D:\\Ostrel\\cardtype.txt";
    // The steps in the order an install takes them. Undoing needs the reverse: the file goes
    // before the folder that holds it, and the new folder goes before the old one can return to
    // its name. The folder and its rights share the identity b, as they concern the same folder.
    const std::vector<JournalEntry> steps = {
        {JournalStep::MovedAside, data, data + MovedAsideMarker + L"1", L"a", {}},
        {JournalStep::MadeFolder, data, {}, L"b", {}},
        {JournalStep::Rights, data, {}, L"b", L"D:(A;;FA;;;SY)"},
        {JournalStep::MadeFile, data + L"\\cardtype.txt", {}, L"c", {}},
        {JournalStep::LinkAside, link, link + L".replaced-1", L"d", {}},
        {JournalStep::MadeLink, link, {}, L"e", {}},
    };
    std::vector<std::wstring> journal;
    for (const JournalEntry &step : steps)
        journal.push_back(journalLine(step));
    const std::vector<JournalEntry> plan = repairPlan(journal, L"D:\\Ostrel", data);
    // Ends the test on a wrong size, so that the loop cannot read past the end of the plan.
    QCOMPARE(plan.size(), steps.size());
    // With six steps, entry 0 of the plan is compared with step 5, the link made, and entry 5 with
    // step 0, the folder moved aside.
    for (std::size_t i = 0; i < steps.size(); ++i)
        QCOMPARE(text(journalLine(plan[i])), text(journalLine(steps[steps.size() - 1 - i])));
}

// An install folder at a drive's root: the link's name as LayOut joins it, "D:\\cardtype.txt".
void InstallRulesTest::repairAtADrivesRoot()
{
    const std::vector<std::wstring> journal = {
        L"link-aside|D:\\cardtype.txt|D:\\cardtype.txt.replaced-1|a|",
        L"made-link|D:\\cardtype.txt||b|"};
    // The root already ends in a backslash. Adding another before the file's name would give a
    // path that matches neither line, and the plan would be empty instead of holding both.
    QCOMPARE(repairPlan(journal, L"D:\\", L"C:\\ProgramData\\Ostrel").size(), std::size_t(2));
}

QTEST_GUILESS_MAIN(InstallRulesTest)
#include "tst_install_rules.moc"
