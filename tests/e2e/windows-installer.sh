#!/usr/bin/env bash
# verloom.msi under Wine's msiexec, silent as an administrator deploys it, in a Wine of
# its own: its tables, the settings it refuses before changing anything, a layout made by
# hand, a preset choice, upgrade, downgrade, removal and purge; and signing.
#   windows-installer.sh MSI EXE SETUPACTIONS   (the latter two to pack other versions)
MSI=$1 EXE=$2 ACTIONS=$3
. "$(dirname "$0")/../harness.sh"
WINE=/usr/lib/wine/wine64
MAKE_MSI=$ROOT/packaging/windows/make-msi
if [ ! -x "$WINE" ] || ! command -v msiinfo >/dev/null; then
    skip "installer: needs wine64 and msitools"
    finish
    exit
fi

# The package's tables: what Wine cannot show (the steps' rights, the link and its owner)
# is asked for here.
table() { msiinfo export "$1" "$2" | tr -d '\r' | tail -n +4; }
check "tables: the settings checked before anything changes" "CheckSettings	NOT REMOVE~=\"ALL\"	1010" \
    "$(table "$MSI" InstallExecuteSequence | grep '^CheckSettings')"
check "tables: the layout laid after the files, as SYSTEM (deferred, no impersonation)" \
    "LayOut	3073	SetupActions	LayOut	 | LayOut	NOT REMOVE~=\"ALL\"	4002 | InstallFiles		4000" \
    "$(table "$MSI" CustomAction | grep '^LayOut	') | $(table "$MSI" InstallExecuteSequence | grep '^LayOut	') | $(table "$MSI" InstallExecuteSequence | grep '^InstallFiles')"
check "tables: the link taken away before the files, on removal only" \
    "TakeAway	3137	SetupActions	TakeAway	 | TakeAway	REMOVE~=\"ALL\"	3402" \
    "$(table "$MSI" CustomAction | grep '^TakeAway	') | $(table "$MSI" InstallExecuteSequence | grep '^TakeAway')"
check "tables: the layout's data" "SetLayOutData	2099	LayOut	[INSTALLFOLDER]|[DATAFOLDER]|[CARDTYPE]|[DATAGROUPSID]	" \
    "$(table "$MSI" CustomAction | grep '^SetLayOutData')"
check "tables: an older version is upgraded, a newer one refuses this" \
    ",1.0.0,,1,,WIX_UPGRADE_DETECTED 1.0.0,,,2,,WIX_DOWNGRADE_DETECTED NOT WIX_DOWNGRADE_DETECTED,A newer version of Verloom is installed already. Nothing was changed." \
    "$(table "$MSI" Upgrade | cut -f2- | tr '\t' , | sort | tr '\n' ' ')$(table "$MSI" LaunchCondition | tr '\t' ,)"
# (Wine leaves the entry's icon out; Windows takes it from ARPPRODUCTICON.)
check "tables: per machine, the entry's icon" "ALLUSERS	1 ARPPRODUCTICON	verloom.ico" \
    "$(table "$MSI" Property | grep -E '^(ALLUSERS|ARPPRODUCTICON)	' | tr '\n' ' ' | sed 's/ $//')"
check "tables: the operators' group as given, else as remembered, else Users by its SID" \
    "RememberGroup,NOT DATAGROUP AND REMEMBEREDGROUP,1005 DefaultGroup,NOT DATAGROUP,1006 DefaultGroup,2099,DATAGROUP,S-1-5-32-545," \
    "$(table "$MSI" InstallExecuteSequence | grep -E '^(RememberGroup|DefaultGroup)	' | tr '\t' , | tr '\n' ' ')$(table "$MSI" CustomAction | grep '^DefaultGroup	' | tr '\t' ,)"
check "tables: the settings reach the steps run as SYSTEM" \
    "SecureCustomProperties	WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;DATAGROUP;CARDTYPE;PURGEDATA" \
    "$(table "$MSI" Property | grep '^SecureCustomProperties')"

# Two more versions of the same program, as a later and an earlier release.
"$MAKE_MSI" "$EXE" "$ACTIONS" "$WORK/newer.msi" 1.0.1 2>/dev/null
"$MAKE_MSI" "$EXE" "$ACTIONS" "$WORK/older.msi" 0.9.0 2>/dev/null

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

# Settings refused before anything changes, with a message saying why.
for row in "CARDTYPE=FAST|CARDTYPE must be NI, EXACQ or MNI" \
    "DATAGROUP=NoSuchGroup|DATAGROUP \"NoSuchGroup\" is no group"; do
    setting=${row%%|*} message=${row#*|}
    check "$setting: refused" 67 "$(msiexec /i "$(winpath "$MSI")" "$setting")"
    check "$setting: the message says why" yes "$(grep -a -q -F "$message" "$WORK/msi.log" && echo yes)"
    check "$setting: nothing installed" "no no" \
        "$([ -e "$PROGRAM/verloom.exe" ] && echo yes || echo no) $([ -e "$DATA" ] && echo yes || echo no)"
done

# A layout made by hand: the stored choice in the program folder moves into the data
# folder, and a preset does not overwrite it.
mkdir -p "$PROGRAM"
printf 'EXACQ\r\n' >"$PROGRAM/cardtype.txt"
check "a hand-made layout: installed" 0 "$(msiexec /i "$(winpath "$MSI")" CARDTYPE=NI)"
check "a hand-made layout: its choice moved into the data folder" "E X A C Q \r \n" "$(bytes_of "$DATA/cardtype.txt")"
check "a hand-made layout: no file left in the program folder" no "$([ -f "$PROGRAM/cardtype.txt" ] && echo yes || echo no)"
check "installed: the program" yes "$(cmp -s "$EXE" "$PROGRAM/verloom.exe" && echo yes)"
check "installed: the Start-menu shortcut" yes "$([ -n "$(shortcut)" ] && echo yes)"
check "installed: the Add/Remove Programs entry" '"DisplayVersion"="1.0.0" ' "$(installed_versions)"
for value in '"DisplayName"="Verloom"' '"Publisher"="Ostrel"'; do
    check "installed: the entry's $value" yes "$(entries | grep -a -q -F "$value" && echo yes)"
done
check "installed: the data folder's rights for Users, by SID" yes \
    "$(grep -a -q -F '(A;;0x1200eb;;;S-1-5-32-545)(A;OIIO;0x13019f;;;S-1-5-32-545)' "$WORK/msi.log" && echo yes)"

# Upgraded in place, the choice kept; an older version refused.
printf 'MNI\r\n' >"$DATA/cardtype.txt"
check "upgrade: installed" 0 "$(msiexec /i "$(winpath "$WORK/newer.msi")" CARDTYPE=NI)"
check "upgrade: one entry, the newer" '"DisplayVersion"="1.0.1" ' "$(installed_versions)"
check "upgrade: the choice kept" "M N I \r \n" "$(bytes_of "$DATA/cardtype.txt")"
check "downgrade: refused" 67 "$(msiexec /i "$(winpath "$WORK/older.msi")")"
# (Wine's log leaves out a launch condition's message; the tables above hold it.)
check "downgrade: refused for the newer version found" yes \
    "$(grep -a -q -F 'WIX_DOWNGRADE_DETECTED = {' "$WORK/msi.log" && echo yes)"
check "downgrade: still the newer" '"DisplayVersion"="1.0.1" ' "$(installed_versions)"

# Removed: program, shortcut and entry go, the choice stays.
check "removed" 0 "$(msiexec /x "$(winpath "$WORK/newer.msi")")"
check "removed: program, shortcut, entry" "no no " \
    "$([ -e "$PROGRAM/verloom.exe" ] && echo yes || echo no) $([ -n "$(shortcut)" ] && echo yes || echo no) $(installed_versions)"
check "removed: the choice kept" "M N I \r \n" "$(bytes_of "$DATA/cardtype.txt")"

# Purged: the data folder goes too. Then a preset on a lab PC with no choice yet, by a
# group's name.
msiexec /i "$(winpath "$MSI")" >/dev/null
check "purged" 0 "$(msiexec /x "$(winpath "$MSI")" PURGEDATA=1)"
check "purged: the data folder gone" no "$([ -e "$DATA" ] && echo yes || echo no)"
check "a preset: installed" 0 "$(msiexec /i "$(winpath "$MSI")" CARDTYPE=MNI "DATAGROUP=Power Users")"
check "a preset: stored as the program stores it" "M N I \r \n" "$(bytes_of "$DATA/cardtype.txt")"
check "a group by its name: the rights name its SID" yes \
    "$(grep -a -q -F '(A;;0x1200eb;;;S-1-5-32-547)' "$WORK/msi.log" && echo yes)"
# An upgrade that does not name the group keeps the one the install was given.
check "upgrade without DATAGROUP: installed" 0 "$(msiexec /i "$(winpath "$WORK/newer.msi")")"
check "upgrade without DATAGROUP: the rights name the group given before" yes \
    "$(grep -a -q -F '(A;;0x1200eb;;;S-1-5-32-547)' "$WORK/msi.log" && echo yes)"
msiexec /x "$(winpath "$WORK/newer.msi")" PURGEDATA=1 >/dev/null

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
        "$MAKE_MSI" "$EXE" "$ACTIONS" "$WORK/signed.msi" 1.0.0 >"$WORK/sign.out" 2>&1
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
    check "unsigned: said so" yes "$("$MAKE_MSI" "$EXE" "$ACTIONS" "$WORK/plain.msi" 1.0.0 2>&1 | grep -q unsigned && echo yes)"
else
    skip "signing: needs osslsigncode and openssl"
fi

finish
