#!/usr/bin/env bash
# verloom.msi under Wine's msiexec, silent as an administrator deploys it, in a Wine of
# its own: its tables, the settings it refuses before changing anything, a layout made by
# hand, a preset choice, upgrade, downgrade, removal and purge; what a standard user may
# have prepared for the steps that run as SYSTEM, and a repair they may start; a layout
# that fails halfway; and signing. Rights are read back from the folders (SDDL), as Wine
# keeps them: only what a Unix mode carries.
#   windows-installer.sh MSI FOLDER SETUPACTIONS SDDL VERSION SEAM HOLD   (FOLDER, the
#   program folder MSI packs, and SETUPACTIONS pack other versions; SDDL prints an entry's
#   owner and rights; VERSION is the project's; SEAM, the steps built with the test's seam,
#   packs the package whose layout fails where the test asks; HOLD holds a folder open)
MSI=$1 FOLDER=$2 ACTIONS=$3 SDDL=$4 VERSION=$5 SEAM=$6 HOLD=$7
EXE=$FOLDER/verloom.exe
. "$(dirname "$0")/../harness.sh"
WINE=/usr/lib/wine/wine64
MAKE_MSI=$ROOT/packaging/windows/make-msi
if [ ! -x "$WINE" ] || ! command -v msiinfo >/dev/null; then
    skip "installer: needs wine64 and msitools"
    finish
    exit
fi

# The one version: the package's, the program's version resource and the project's agree.
table() { msiinfo export "$1" "$2" | tr -d '\r' | tail -n +4; }
check "version: the package's is the project's" "ProductVersion	$VERSION" "$(table "$MSI" Property | grep '^ProductVersion	')"
check "version: the program's resource is the project's" "FileVersion $VERSION ProductVersion $VERSION" \
    "$(strings -el "$EXE" | grep -A1 -x -E 'FileVersion|ProductVersion' | grep -v -- -- | tr '\n' ' ' | sed 's/ $//')"
code=$("$MAKE_MSI" --product-code "$VERSION")
[[ $code =~ ^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$ ]] || code="no code: [$code]"
check "version: the product code is the one derived from the version" "ProductCode	$code" \
    "$(table "$MSI" Property | grep '^ProductCode	')"
# A later release of the same program: the next patch.
NEWER=$(echo "$VERSION" | awk -F. '{print $1 "." $2 "." $3 + 1}')

# The package's tables: what Wine cannot show (the steps' rights, the link and its owner)
# is asked for here.
check "tables: the settings checked on every run, before anything changes" "CheckSettings		1010" \
    "$(table "$MSI" InstallExecuteSequence | grep '^CheckSettings')"
check "tables: the layout laid as SYSTEM (deferred, no impersonation), the last step before the commit" \
    "LayOut	3073	SetupActions	LayOut	 | LayOut	NOT REMOVE~=\"ALL\"	6590 | InstallFinalize		6600" \
    "$(table "$MSI" CustomAction | grep '^LayOut	') | $(table "$MSI" InstallExecuteSequence | grep '^LayOut	') | $(table "$MSI" InstallExecuteSequence | grep '^InstallFinalize')"
check "tables: the link taken away before the files, on a removal that is no upgrade" \
    "TakeAway	3137	SetupActions	TakeAway	 | TakeAway	REMOVE~=\"ALL\" AND NOT UPGRADINGPRODUCTCODE	3402" \
    "$(table "$MSI" CustomAction | grep '^TakeAway	') | $(table "$MSI" InstallExecuteSequence | grep '^TakeAway')"
check "tables: an older version is upgraded, a newer one refuses this" \
    ",$VERSION,,1,,WIX_UPGRADE_DETECTED $VERSION,,,2,,WIX_DOWNGRADE_DETECTED NOT WIX_DOWNGRADE_DETECTED,A newer version of Verloom is installed already. Nothing was changed." \
    "$(table "$MSI" Upgrade | cut -f2- | tr '\t' , | sort | tr '\n' ' ')$(table "$MSI" LaunchCondition | tr '\t' ,)"
# (Wine leaves the entry's icon out; Windows takes it from ARPPRODUCTICON.)
check "tables: per machine, the entry's icon" "ALLUSERS	1 ARPPRODUCTICON	verloom.ico" \
    "$(table "$MSI" Property | grep -E '^(ALLUSERS|ARPPRODUCTICON)	' | tr '\n' ' ' | sed 's/ $//')"
check "tables: the group and the administrator the install remembered, read back" \
    "RememberedGroup,2,Software\\Ostrel\\Verloom,DataGroup,18 RememberedLayOutBy,2,Software\\Ostrel\\Verloom,LaidOutBy,18 " \
    "$(table "$MSI" RegLocator | sort | tr '\t' , | tr '\n' ' ')"
check "tables: a standard user's command line reaches no setting of the steps run as SYSTEM" \
    "SecureCustomProperties	WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED" \
    "$(table "$MSI" Property | grep '^SecureCustomProperties')"

# The inventory for a security review names every registry value and public property
# (all capitals) the package's tables hold.
inventory_missing=""
for name in $(table "$MSI" Registry | cut -f4) \
    $(table "$MSI" Property | cut -f1 | grep -E '^[A-Z][A-Z0-9_]*$') \
    $(table "$MSI" Directory | cut -f1 | grep -E '^[A-Z][A-Z0-9_]*$') \
    $(table "$MSI" AppSearch | cut -f1); do
    grep -q -F "\`$name\`" "$ROOT/docs/windows-inventory.md" || inventory_missing+=" $name"
done
check "tables: every registry value and public property named in docs/windows-inventory.md" "" "$inventory_missing"

# Two more versions of the same program, as a later and an earlier release.
"$MAKE_MSI" "$FOLDER" "$ACTIONS" "$WORK/newer.msi" "$NEWER" 2>/dev/null
"$MAKE_MSI" "$FOLDER" "$ACTIONS" "$WORK/older.msi" 0.9.0 2>/dev/null
# The package whose layout fails where the test asks; the shipped steps have no such seam.
"$MAKE_MSI" "$FOLDER" "$SEAM" "$WORK/failing.msi" "$VERSION" 2>/dev/null
holds_seam() { grep -q -a VERLOOM_TEST_FAIL_LAYOUT "$1" && echo yes || echo no; }
check "tables: the shipped steps hold no test seam" "no yes" "$(holds_seam "$ACTIONS") $(holds_seam "$SEAM")"

export WINEPREFIX=$WORK/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$WINE" wineboot --init >/dev/null 2>&1
C=$WINEPREFIX/drive_c
PROGRAM="$C/Program Files/Ostrel"
DATA="$C/ProgramData/Ostrel"
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
# msiexec ARGS...: runs msiexec silently with a full log in $WORK/msi.log; prints its
# exit status, of which Unix keeps the low byte (1603, a failed install, becomes 67).
msiexec() {
    "$WINE" msiexec "$@" /qn /l*v "$(winpath "$WORK/msi.log")" >/dev/null 2>&1
    local status=$?
    /usr/lib/wine/wineserver -w
    echo "$status"
}
# The Add/Remove Programs entries, as the registry holds them.
entries() { grep -a -F -A30 'CurrentVersion\\Uninstall\\{' "$WINEPREFIX/system.reg"; }
installed_versions() { entries | grep -a -o '"DisplayVersion"="[^"]*"' | sort | tr '\n' ' '; }
shortcut() { find "$C" -path '*Start Menu/Programs/Verloom.lnk' | head -n 1; }

# rights PATH: the owner and rights of the entry PATH (a Windows path) itself, as SDDL.
rights() { "$WINE" "$SDDL" "$1" 2>&1 | tr -d '\r'; }
# Everyone's rights on a folder of mode 0755 as Wine shows them: read and list, no write.
READ_ONLY_FOR_EVERYONE='(A;OICI;0x1200a9;;;WD)'
nothing_installed() {
    echo "$([ -e "$PROGRAM/verloom.exe" ] && echo yes || echo no) $(installed_versions)"
}
# Whether the layout's journal is in the registry: only while a layout runs, or after its
# process died and no rollback repaired it.
journal() { grep -a -q -F '"LayOutJournal"' "$WINEPREFIX/system.reg" && echo kept || echo gone; }

# Settings refused before anything changes, with a message saying why: a card that is
# none, a group that does not exist, and groups anyone is in without an account of their
# own.
for row in "CARDTYPE=FAST|CARDTYPE must be NI, EXACQ or MNI" \
    "DATAGROUP=NoSuchGroup|DATAGROUP \"NoSuchGroup\" is no group" \
    "DATAGROUP=S-1-1-0|(S-1-1-0) may not change the stored choice" \
    "DATAGROUP=Guests|(S-1-5-32-546) may not change the stored choice" \
    "DATAFOLDER=C:\\lab\\Ostrel|DATAFOLDER must be C:\\ProgramData\\Ostrel"; do
    setting=${row%%|*} message=${row#*|}
    check "$setting: refused" 67 "$(msiexec /i "$(winpath "$MSI")" "$setting")"
    check "$setting: the message says why" yes "$(grep -a -q -F "$message" "$WORK/msi.log" && echo yes)"
    check "$setting: ... in a line of Verloom's own" yes \
        "$(grep -a -F "$message" "$WORK/msi.log" | grep -q -F "Verloom: " && echo yes)"
    check "$setting: nothing installed" "no no" \
        "$([ -e "$PROGRAM/verloom.exe" ] && echo yes || echo no) $([ -e "$DATA" ] && echo yes || echo no)"
done

# A domain's group given by its SID, which this PC cannot look up now: taken as given.
check "a domain's group out of reach, by its SID: installed" 0 "$(msiexec /i "$(winpath "$MSI")" DATAGROUP=S-1-5-21-1-2-3-4444)"
check "a domain's group out of reach, by its SID: said so, and its rules set" "yes yes" \
    "$(grep -a -q -F 'cannot be looked up on this PC now: taken as the SID given' "$WORK/msi.log" && echo yes) $(grep -a -q -F '(A;;0x1200eb;;;S-1-5-21-1-2-3-4444)' "$WORK/msi.log" && echo yes)"
msiexec /x "$(winpath "$MSI")" PURGEDATA=1 >/dev/null

# A layout made by hand: the stored choice in the program folder moves into the data
# folder, and a preset does not overwrite it.
mkdir -p "$PROGRAM"
printf 'EXACQ\r\n' >"$PROGRAM/cardtype.txt"
check "a hand-made layout: installed" 0 "$(msiexec /i "$(winpath "$MSI")" CARDTYPE=NI)"
check "a hand-made layout: its choice moved into the data folder" "E X A C Q \r \n" "$(bytes_of "$DATA/cardtype.txt")"
check "a hand-made layout: the hand-made file gone from the program folder, nothing kept beside it" "" \
    "$(ls -A "$PROGRAM" | grep -v -x -F -f <(ls -A "$FOLDER"))"
check "installed: the program folder, file for file (its DLLs and plug-ins, the notices)" "" \
    "$(diff -r -q "$FOLDER" "$PROGRAM" 2>&1)"
check "installed: the Start-menu shortcut" yes "$([ -n "$(shortcut)" ] && echo yes)"
check "installed: the Add/Remove Programs entry" "\"DisplayVersion\"=\"$VERSION\" " "$(installed_versions)"
check "installed: the version for detection rules, HKLM\\Software\\Ostrel\\Verloom" "\"Version\"=\"$VERSION\"" \
    "$(grep -a -F -A6 '[Software\\Ostrel\\Verloom]' "$WINEPREFIX/system.reg" | grep -a -F '"Version"=')"
for value in '"DisplayName"="Verloom"' '"Publisher"="Ostrel"'; do
    check "installed: the entry's $value" yes "$(entries | grep -a -q -F "$value" && echo yes)"
done
# The rights, read back from the folder: Wine keeps only what a Unix mode carries, so
# everyone's rights show (read, never write) and the group's do not; the SDDL the step
# set, with the group's SID, is in the log.
check "installed: the data folder's rights read back: everyone may read, not write" "$READ_ONLY_FOR_EVERYONE" \
    "$(rights 'C:\ProgramData\Ostrel' | grep -o '(A;OICI;[^;]*;;;WD)')"
check "installed: the rights set for Users, by SID" yes \
    "$(grep -a -q -F '(A;;0x1200eb;;;S-1-5-32-545)(A;OIIO;0x13019f;;;S-1-5-32-545)' "$WORK/msi.log" && echo yes)"
# (Wine offers no redirection guard; Windows 11 and Server 2022 and later do.)
check "installed: the steps run as SYSTEM asked for the redirection guard" yes \
    "$(grep -a -q -E 'Verloom: (the redirection guard is on|this system offers no redirection guard)' "$WORK/msi.log" && echo yes)"
# logged PROPERTY: the value Windows Installer's log gives PROPERTY at the end of the run.
logged() { tr -d '\r' <"$WORK/msi.log" | grep -a -o "Property(S): $1 = .*" | tail -n 1 | sed 's/^[^=]*= //'; }
check "installed: the installing administrator trusted (AdminUser set, LAIDOUTBY its UserSID)" "1 yes" \
    "$(logged AdminUser) $([ -n "$(logged UserSID)" ] && [ "$(logged LAIDOUTBY)" = "$(logged UserSID)" ] && echo yes)"
check "installed: the link made by SYSTEM (Wine's CreateSymbolicLinkW makes none)" yes \
    "$(grep -a -q -F 'made the link C:\Program Files\Ostrel\cardtype.txt to C:\ProgramData\Ostrel\cardtype.txt' "$WORK/msi.log" && echo yes)"

# Upgraded in place, the choice kept; an older version refused.
printf 'MNI\r\n' >"$DATA/cardtype.txt"
check "upgrade: installed" 0 "$(msiexec /i "$(winpath "$WORK/newer.msi")" CARDTYPE=NI)"
check "upgrade: one entry, the newer" "\"DisplayVersion\"=\"$NEWER\" " "$(installed_versions)"
check "upgrade: the choice kept" "M N I \r \n" "$(bytes_of "$DATA/cardtype.txt")"
check "downgrade: refused" 67 "$(msiexec /i "$(winpath "$WORK/older.msi")")"
# (Wine's log leaves out a launch condition's message; the tables above hold it.)
check "downgrade: refused for the newer version found" yes \
    "$(grep -a -q -F 'WIX_DOWNGRADE_DETECTED = {' "$WORK/msi.log" && echo yes)"
check "downgrade: still the newer" "\"DisplayVersion\"=\"$NEWER\" " "$(installed_versions)"

# A repair while another program holds the data folder open without sharing its deletion
# (a standard user's command prompt in it): the kept folder is held without DELETE, so it
# goes through.
rm -f "$WORK/hold.in" "$WORK/hold.out"
mkfifo "$WORK/hold.in"
"$WINE" "$HOLD" 'C:\ProgramData\Ostrel' <"$WORK/hold.in" >"$WORK/hold.out" 2>&1 &
hold_pid=$!
exec 7>"$WORK/hold.in"
for _ in $(seq 300); do grep -q '^held' "$WORK/hold.out" 2>/dev/null && break; sleep 0.1; done
check "a held data folder: held, deletion not shared (32, a sharing violation)" "held 32" \
    "$(tr -d '\r' <"$WORK/hold.out")"
held_status=$("$WINE" msiexec /i "$(winpath "$WORK/newer.msi")" REINSTALL=ALL REINSTALLMODE=vomus \
    /qn /l*v "$(winpath "$WORK/msi.log")" >/dev/null 2>&1; echo $?)
exec 7>&-
wait "$hold_pid"
/usr/lib/wine/wineserver -w
check "a held data folder: a repair goes through" 0 "$held_status"

# Removed: program, shortcut and entry go, the choice stays.
check "removed" 0 "$(msiexec /x "$(winpath "$WORK/newer.msi")")"
check "removed: program, shortcut, entry" "no no " \
    "$([ -e "$PROGRAM/verloom.exe" ] && echo yes || echo no) $([ -n "$(shortcut)" ] && echo yes || echo no) $(installed_versions)"
check "removed: the choice kept" "M N I \r \n" "$(bytes_of "$DATA/cardtype.txt")"
remembered_group() { grep -a -F -A6 '[Software\\Ostrel\\Verloom]' "$WINEPREFIX/system.reg" | grep -a -o '"DataGroup"="[^"]*"'; }
check "removed: the operators' group kept with the data folder" '"DataGroup"="S-1-5-32-545"' "$(remembered_group)"

# Purged: the data folder goes too. Then a preset on a lab PC with no choice yet, by a
# group's name. (Wine 10's msiexec refuses every property value with a blank in it, as
# invalid command line, 1639: the name has none.)
msiexec /i "$(winpath "$MSI")" >/dev/null
check "purged" 0 "$(msiexec /x "$(winpath "$MSI")" PURGEDATA=1)"
check "purged: the data folder gone" no "$([ -e "$DATA" ] && echo yes || echo no)"
check "purged: the operators' group forgotten with it" "" "$(remembered_group)"
check "a preset: installed" 0 "$(msiexec /i "$(winpath "$MSI")" CARDTYPE=MNI DATAGROUP=Administrators)"
check "a preset: stored as the program stores it" "M N I \r \n" "$(bytes_of "$DATA/cardtype.txt")"
check "a group by its name: the rights name its SID" yes \
    "$(grep -a -q -F '(A;;0x1200eb;;;S-1-5-32-544)' "$WORK/msi.log" && echo yes)"
# An upgrade that does not name the group keeps the one the install was given.
check "upgrade without DATAGROUP: installed" 0 "$(msiexec /i "$(winpath "$WORK/newer.msi")")"
check "upgrade without DATAGROUP: the rights name the group given before" yes \
    "$(grep -a -q -F '(A;;0x1200eb;;;S-1-5-32-544)' "$WORK/msi.log" && echo yes)"
# Removed, and installed again without DATAGROUP: the kept data folder keeps its group.
msiexec /x "$(winpath "$WORK/newer.msi")" >/dev/null
check "installed again after a removal: installed" 0 "$(msiexec /i "$(winpath "$MSI")")"
check "installed again after a removal: the rights name the group given before" yes \
    "$(grep -a -q -F '(A;;0x1200eb;;;S-1-5-32-544)' "$WORK/msi.log" && echo yes)"
msiexec /x "$(winpath "$MSI")" PURGEDATA=1 >/dev/null

# What a standard user may have prepared before an install, and a repair they may start:
# the steps that run as SYSTEM follow none of it, change nothing outside Verloom's folders
# and leave the choice as the administrator left it. (Under Wine every file has the one
# account as its owner and a Unix link stands for a junction: the owners' cases are in
# tst_install_rules.)
# remove_all: removes Verloom and what a row prepared.
remove_all() {
    [ -n "$(installed_versions)" ] && msiexec /x "$(winpath "$MSI")" PURGEDATA=1 >/dev/null
    rm -rf "$DATA" "$PROGRAM" "$C/lab" "$WORK"/other*
}
remove_all

# The data folder made beforehand as a plain folder anyone may write: its rights are set
# anew, everyone may read and none write.
mkdir -p "$DATA"
chmod 0777 "$DATA"
check "a data folder made beforehand: installed" 0 "$(msiexec /i "$(winpath "$MSI")" CARDTYPE=NI)"
check "a data folder made beforehand: everyone may read, not write" "$READ_ONLY_FOR_EVERYONE" \
    "$(rights 'C:\ProgramData\Ostrel' | grep -o '(A;OICI;[^;]*;;;WD)')"
check "a data folder made beforehand: the preset stored" "N I \r \n" "$(bytes_of "$DATA/cardtype.txt")"
remove_all

# A file in the data folder's place (anyone may add files to ProgramData): moved aside
# through its own handle, untouched, and the folder made.
mkdir -p "$C/ProgramData"
printf 'mine\n' >"$DATA"
check "a file at the data folder: installed" 0 "$(msiexec /i "$(winpath "$MSI")" CARDTYPE=NI)"
check "a file at the data folder: moved aside, untouched" mine "$(cat "$C"/ProgramData/Ostrel.moved-aside-* 2>/dev/null)"
check "a file at the data folder: the folder made, the preset stored" "N I \r \n" "$(bytes_of "$DATA/cardtype.txt")"
# The data folder deleted by hand, then a purge: the group it was given goes too.
rm -rf "$DATA"
check "a purge with no data folder left: removed" 0 "$(msiexec /x "$(winpath "$MSI")" PURGEDATA=1)"
check "a purge with no data folder left: the operators' group forgotten" "" "$(remembered_group)"
rm -f "$C"/ProgramData/Ostrel.moved-aside-*
remove_all

# The data folder made beforehand as a link to another folder (Wine's face of a
# junction: Wine follows it even when asked not to, so the install is refused; Windows
# moves a junction aside through its own handle).
mkdir -p "$WORK/other" "$C/ProgramData"
chmod 0777 "$WORK/other"
printf 'keep\n' >"$WORK/other/keep.txt"
ln -s "$WORK/other" "$DATA"
before=$(rights "$(winpath "$WORK/other")")
check "a link at the data folder: refused" 67 "$(msiexec /i "$(winpath "$MSI")" CARDTYPE=NI)"
check "a link at the data folder: the message says why" yes \
    "$(grep -a -q -F 'C:\ProgramData\Ostrel is a link that this system follows' "$WORK/msi.log" && echo yes)"
check "a link at the data folder: the other folder's rights untouched" "$before" "$(rights "$(winpath "$WORK/other")")"
check "a link at the data folder: the other folder's files untouched, nothing added" "keep.txt" "$(ls -A "$WORK/other")"
check "a link at the data folder: nothing installed" "no " "$(nothing_installed)"
rm -f "$DATA"
remove_all

# A link at the install folder's cardtype.txt, to a file elsewhere.
mkdir -p "$PROGRAM" "$WORK/other"
printf 'EXACQ\r\n' >"$WORK/other/victim.txt"
ln -s "$WORK/other/victim.txt" "$PROGRAM/cardtype.txt"
check "a link at the program folder's cardtype.txt: refused" 67 "$(msiexec /i "$(winpath "$MSI")" CARDTYPE=NI)"
check "a link at the program folder's cardtype.txt: the file it names untouched" "E X A C Q \r \n" \
    "$(bytes_of "$WORK/other/victim.txt")"
check "a link at the program folder's cardtype.txt: nothing installed" "no " "$(nothing_installed)"
remove_all

# A hand-made file in the program folder beside a choice in the data folder, and an
# earlier version's cardtype.txt.before-install already there: the hand-made file is
# kept in the data folder under a name of its own; a removal takes the earlier one there
# too, so that nothing is left in the program folder; a purge removes both.
mkdir -p "$PROGRAM" "$DATA"
printf 'EXACQ\r\n' >"$PROGRAM/cardtype.txt"
printf 'NI\r\n' >"$PROGRAM/cardtype.txt.before-install"
printf 'MNI\r\n' >"$DATA/cardtype.txt"
check "a second before-install: installed" 0 "$(msiexec /i "$(winpath "$MSI")")"
check "a second before-install: the data folder's choice wins, the hand-made one kept beside it" \
    "M N I \r \n | E X A C Q \r \n" \
    "$(bytes_of "$DATA/cardtype.txt") | $(bytes_of "$DATA/cardtype.txt.before-install")"
check "a second before-install: removed" 0 "$(msiexec /x "$(winpath "$MSI")")"
check "a second before-install: nothing left in the program folder" no "$([ -e "$PROGRAM" ] && echo yes || echo no)"
check "a second before-install: the earlier one kept in the data folder" "N I \r \n" \
    "$(bytes_of "$DATA/cardtype.txt.before-install-2")"
msiexec /i "$(winpath "$MSI")" >/dev/null
check "a second before-install: purged" 0 "$(msiexec /x "$(winpath "$MSI")" PURGEDATA=1)"
check "a second before-install: the data folder gone, kept files and all" no "$([ -e "$DATA" ] && echo yes || echo no)"
remove_all

# A repair, which any user may start, naming Everyone and a preset: both ignored, and
# said so; the group stays the install's, no choice is written.
check "a repair naming Everyone: installed first" 0 "$(msiexec /i "$(winpath "$MSI")")"
installed_rights=$(rights 'C:\ProgramData\Ostrel')
rm -f "$DATA/cardtype.txt"
# (REINSTALL=ALL is the repair /f starts; Wine's msiexec starts none with /f.)
check "a repair naming Everyone: repaired" 0 \
    "$(msiexec /i "$(winpath "$MSI")" REINSTALL=ALL REINSTALLMODE=vomus DATAGROUP=S-1-1-0 CARDTYPE=MNI)"
check "a repair naming Everyone: the log says what it ignored" yes \
    "$(grep -a -q -F 'ignored DATAGROUP CARDTYPE: a repair or removal keeps what the install decided' "$WORK/msi.log" && echo yes)"
check "a repair naming Everyone: the rights as the install left them" "$installed_rights" "$(rights 'C:\ProgramData\Ostrel')"
check "a repair naming Everyone: the rights set name the install's group" yes \
    "$(grep -a -q -F '(A;;0x1200eb;;;S-1-5-32-545)' "$WORK/msi.log" && ! grep -a -q -E '0x(1200eb|13019f);;;S-1-1-0\)' "$WORK/msi.log" && echo yes)"
check "a repair naming a preset: no choice written" absent "$(bytes_of "$DATA/cardtype.txt")"

# A purge where a link now stands at the data folder: nothing is removed through it.
mkdir -p "$WORK/other"
printf 'NI\r\n' >"$WORK/other/cardtype.txt"
rm -rf "$DATA"
ln -s "$WORK/other" "$DATA"
check "a purge through a link: removed" 0 "$(msiexec /x "$(winpath "$MSI")" PURGEDATA=1)"
check "a purge through a link: the other folder's file kept" "N I \r \n" "$(bytes_of "$WORK/other/cardtype.txt")"
check "a purge through a link: the log says so" yes "$(grep -a -q -F 'kept C:\ProgramData\Ostrel: not a folder an install laid out, or a link' "$WORK/msi.log" && echo yes)"
rm -f "$DATA"
remove_all

# An install folder anyone may write (as folders at a drive's root are): refused.
mkdir -p "$C/lab"
chmod 0777 "$C/lab"
check "an install folder anyone may write: refused" 67 \
    "$(msiexec /i "$(winpath "$MSI")" 'INSTALLFOLDER=C:\lab\Ostrel')"
check "an install folder anyone may write: the message says why" yes \
    "$(grep -a -q -F 'INSTALLFOLDER C:\lab\Ostrel: a folder made in C:\lab lets S-1-1-0 add, change or delete files.' "$WORK/msi.log" && echo yes)"
check "an install folder anyone may write: nothing installed" "no no " \
    "$([ -e "$C/lab/Ostrel/verloom.exe" ] && echo yes || echo no) $(nothing_installed)"
remove_all

# A layout that fails after the hand-made file left its place (before-link: it undoes its
# own steps), or is left undone there with its handles closed, as a crash or a kill of its
# process leaves it (abandon-before-link: the rollback puts back from the layout's journal
# what the layout no longer can). Either way everything is as it was: the hand-made file
# back, the data folder's old rights back, its choice alone in it, and the journal gone.
# (Under Wine a custom action whose process dies returns "not called" and nothing is rolled
# back; Windows fails the install and rolls back, as here.)
for row in "before-link|a failed layout" "abandon-before-link|a layout cut short"; do
    IFS='|' read -r seam what <<<"$row"
    mkdir -p "$PROGRAM" "$DATA"
    chmod 0777 "$DATA"
    printf 'EXACQ\r\n' >"$PROGRAM/cardtype.txt"
    printf 'MNI\r\n' >"$DATA/cardtype.txt"
    data_rights=$(rights 'C:\ProgramData\Ostrel')
    check "$what: refused" 67 \
        "$(VERLOOM_TEST_FAIL_LAYOUT=$seam msiexec /i "$(winpath "$WORK/failing.msi")" CARDTYPE=NI)"
    check "$what: repaired by the rollback" "$([ "$seam" = before-link ] && echo no || echo yes)" \
        "$(grep -a -q -F 'Verloom: the layout was cut short: repairing 4 of its 4 steps' "$WORK/msi.log" && echo yes || echo no)"
    check "$what: the hand-made file where it was" "E X A C Q \r \n" "$(bytes_of "$PROGRAM/cardtype.txt")"
    check "$what: nothing left beside it" "cardtype.txt" "$(cd "$PROGRAM" && ls -A | grep cardtype | tr '\n' ' ' | sed 's/ $//')"
    check "$what: the data folder's rights as they were" "$data_rights" "$(rights 'C:\ProgramData\Ostrel')"
    check "$what: nothing added to the data folder" "cardtype.txt M N I \r \n" \
        "$(ls -A "$DATA") $(bytes_of "$DATA/cardtype.txt")"
    check "$what: the journal gone" gone "$(journal)"
    check "$what: nothing installed" "no " "$(nothing_installed)"
    remove_all
    # ... and where there was no data folder: the one it made is gone again.
    mkdir -p "$PROGRAM"
    printf 'EXACQ\r\n' >"$PROGRAM/cardtype.txt"
    check "$what with no data folder: refused" 67 \
        "$(VERLOOM_TEST_FAIL_LAYOUT=$seam msiexec /i "$(winpath "$WORK/failing.msi")" CARDTYPE=NI)"
    check "$what with no data folder: the hand-made file where it was" "E X A C Q \r \n" \
        "$(bytes_of "$PROGRAM/cardtype.txt")"
    check "$what with no data folder: none made, none left aside" "" "$(ls -A "$C/ProgramData" | grep Ostrel)"
    check "$what with no data folder: the journal gone" gone "$(journal)"
    remove_all
done

# Signing with a certificate of the test's own: both programs and the package signed,
# the password in no output.
if command -v osslsigncode >/dev/null && command -v openssl >/dev/null; then
    password=pw-$RANDOM$RANDOM
    printf '%s' "$password" >"$WORK/password"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Verloom test signer" \
        -addext "extendedKeyUsage=codeSigning" -keyout "$WORK/key.pem" -out "$WORK/cert.pem" >/dev/null 2>&1
    openssl pkcs12 -export -inkey "$WORK/key.pem" -in "$WORK/cert.pem" -passout "file:$WORK/password" \
        -out "$WORK/signer.p12" >/dev/null 2>&1
    VERLOOM_SIGN_CERT=$WORK/signer.p12 VERLOOM_SIGN_PASSWORD_FILE=$WORK/password \
        "$MAKE_MSI" "$FOLDER" "$ACTIONS" "$WORK/signed.msi" "$VERSION" >"$WORK/sign.out" 2>&1
    check "signed: the package made" yes "$([ -s "$WORK/signed.msi" ] && echo yes)"
    check "signed: the password in no output" no "$(grep -q -F "$password" "$WORK/sign.out" && echo yes || echo no)"
    mkdir "$WORK/extracted"
    (cd "$WORK/extracted" && msiextract "$WORK/signed.msi" >/dev/null 2>&1)
    check "signed: the package's signature verifies" yes \
        "$(osslsigncode verify -CAfile "$WORK/cert.pem" -in "$WORK/signed.msi" >/dev/null 2>&1 && echo yes)"
    check "signed: the program inside it, signed before it was packed" yes \
        "$(osslsigncode verify -CAfile "$WORK/cert.pem" -in "$(find "$WORK/extracted" -name verloom.exe)" >/dev/null 2>&1 && echo yes)"
    # SetupActions.dll travels in the package's Binary table, inside its signature.
    msiinfo extract "$WORK/signed.msi" Binary.SetupActions >"$WORK/SetupActions.dll" 2>/dev/null
    check "signed: the installer's own steps, signed before they were packed" yes \
        "$(osslsigncode verify -CAfile "$WORK/cert.pem" -in "$WORK/SetupActions.dll" >/dev/null 2>&1 && echo yes)"
    check "signed: the verloom.exe beside the package (dist/'s), signed as the one inside it" yes \
        "$(osslsigncode verify -CAfile "$WORK/cert.pem" -in "$WORK/verloom.exe" >/dev/null 2>&1 && echo yes)"
    check "signed without a time-stamping server: said so" yes \
        "$(grep -q 'no VERLOOM_SIGN_TIMESTAMP_URL' "$WORK/sign.out" && echo yes)"
    check "unsigned: said so" yes "$("$MAKE_MSI" "$FOLDER" "$ACTIONS" "$WORK/plain.msi" "$VERSION" 2>&1 | grep -q unsigned && echo yes)"
else
    skip "signing: needs osslsigncode and openssl"
fi

finish
