#!/usr/bin/env bash
# The lab's card family preset through debconf (verloom/cardtype), as an administrator
# preseeds it for unattended installs: stored where nothing is stored yet, never over an
# operator's choice on a reinstall or an upgrade, stored anew by dpkg-reconfigure, never
# through a link or a pipe put in its place, and forgotten on purge.
#   debian-preset.sh CARDTOOL [DEB]   DEB, or $VERLOOM_DEB: the package to install
#   (scripts/package deb makes it); CARDTOOL saves as the program does.
CARDTOOL=$1
deb=${2:-${VERLOOM_DEB:-}}
. "$(dirname "$0")/../harness.sh"
changes_the_machine "The debconf preset test"

if [ "$(id -u)" -ne 0 ] || ! command -v debconf-set-selections >/dev/null || [ -z "$deb" ]; then
    skip "preset: needs root, debconf and a package (VERLOOM_DEB; scripts/package deb makes it)"
    finish
    exit
fi
deb=$(realpath "$deb")
if [ ! -f "$deb" ]; then
    fail "preset: no package at $deb"
    finish
    exit
fi
if ! take_package preset; then
    finish
    exit
fi

preseed() { echo "verloom verloom/cardtype select $1" | debconf-set-selections; }
answer() { echo "GET verloom/cardtype" | debconf-communicate verloom 2>/dev/null; }
stored() { bytes_of /var/lib/ostrel/cardtype.txt; }
dpkg_do() { timeout 120 "$@" >>"$WORK/dpkg.log" 2>&1 || { echo "     $* failed:"; sed 's/^/       /' "$WORK/dpkg.log"; }; }

# A later release of the same package, for the upgrade.
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -R "$deb" "$WORK/later"
sed -i "s/^Version: .*/Version: $version+1/" "$WORK/later/DEBIAN/control"
dpkg-deb -b "$WORK/later" "$WORK/later.deb" >/dev/null

# "Ask the operator": nothing stored, the window asks. Purged: the answer forgotten.
preseed ask
dpkg_do dpkg -i "$deb"
check "ask: installed" "install ok installed" "$(dpkg-query -W -f='${Status}' verloom 2>/dev/null)"
check "ask: nothing stored" absent "$(stored)"
dpkg_do dpkg --purge verloom
check "purged: the answer forgotten" "10 verloom/cardtype doesn't exist" "$(answer)"

# Preseeded EXACQ, then installed: stored as a save stores it.
preseed EXACQ
dpkg_do dpkg -i "$deb"
check "preseeded EXACQ: stored" "E X A C Q \r \n" "$(stored)"
check "preseeded EXACQ: as a save leaves it" "root:ostrel 644" "$(stat -c '%U:%G %a' /var/lib/ostrel/cardtype.txt)"
check "preseeded EXACQ: no file of the preset's left beside it" "cardtype.txt" "$(ls -A /var/lib/ostrel)"

# The operator then saves MNI: a reinstall and an upgrade keep it.
"$CARDTOOL" save /var/lib/ostrel MNI >/dev/null
dpkg_do dpkg -i "$deb"
check "reinstalled: the operator's MNI kept" "M N I \r \n" "$(stored)"
dpkg_do dpkg -i "$WORK/later.deb"
check "upgraded: the operator's MNI kept" "M N I \r \n" "$(stored)"
check "upgraded: to the later release" "$version+1" "$(dpkg-query -W -f='${Version}' verloom)"

# The same preseed pushed again to the lab before an upgrade: used up by the upgrade,
# which keeps the operator's MNI, so it does not come back on a later reconfigure.
preseed EXACQ
dpkg_do dpkg -i "$WORK/later.deb"
check "preseeded again, upgraded: the operator's MNI kept" "M N I \r \n" "$(stored)"

# dpkg-reconfigure: with no new preseed the stored family is the answer; with one, the
# new answer is stored.
dpkg_do dpkg-reconfigure verloom
check "reconfigured, nothing preseeded: the stored MNI kept" "M N I \r \n" "$(stored)"
check "reconfigured, nothing preseeded: the stored MNI offered" "0 MNI" "$(answer)"
preseed NI
dpkg_do dpkg-reconfigure verloom
check "reconfigured with NI preseeded: stored" "N I \r \n" "$(stored)"
preseed ask
dpkg_do dpkg-reconfigure verloom
check "reconfigured with ask preseeded: the stored NI kept" "N I \r \n" "$(stored)"

# What an operator may put in the file's place before an administrator reconfigures: a
# link to a file of root's, a pipe. Nothing is written through either, nothing waits.
printf 'kept\n' >"$WORK/roots-file"
rm /var/lib/ostrel/cardtype.txt
ln -s "$WORK/roots-file" /var/lib/ostrel/cardtype.txt
preseed MNI
dpkg_do dpkg-reconfigure verloom
check "a link in its place: left as it is" "$WORK/roots-file" "$(readlink /var/lib/ostrel/cardtype.txt)"
check "a link in its place: nothing written through it" "k e p t \n" "$(bytes_of "$WORK/roots-file")"
rm /var/lib/ostrel/cardtype.txt
mkfifo /var/lib/ostrel/cardtype.txt
preseed EXACQ
started=$SECONDS
dpkg_do dpkg-reconfigure verloom
check "a pipe in its place: reconfigured without waiting on it" yes "$([ $((SECONDS - started)) -lt 60 ] && echo yes)"
check "a pipe in its place: replaced by the preset" "E X A C Q \r \n" "$(stored)"

# Removed, not purged: the folder stays, and an operator puts a dangling link where the
# file goes before the package comes back. Nothing is created where it points.
dpkg_do dpkg -r verloom
rm /var/lib/ostrel/cardtype.txt
ln -s "$WORK/made-by-root" /var/lib/ostrel/cardtype.txt
preseed NI
dpkg_do dpkg -i "$deb"
check "a dangling link in its place at install: left as it is" "$WORK/made-by-root" "$(readlink /var/lib/ostrel/cardtype.txt)"
check "a dangling link in its place at install: nothing made where it points" absent "$(bytes_of "$WORK/made-by-root")"

# A data folder the administrator made sticky: no operator could replace a file of
# root's there, so nothing is preset.
rm /var/lib/ostrel/cardtype.txt
at_exit "dpkg-statoverride --remove /var/lib/ostrel >/dev/null 2>&1"
dpkg-statoverride --add root ostrel 3775 /var/lib/ostrel
preseed MNI
dpkg_do dpkg-reconfigure verloom
check "a sticky data folder: nothing preset" absent "$(stored)"
check "a sticky data folder: said why" yes "$(grep -q 'is sticky' "$WORK/dpkg.log" && echo yes)"
dpkg-statoverride --remove /var/lib/ostrel

# A full data folder: nothing preset, said so, and nothing of the attempt left in it.
rm -f /var/lib/ostrel/cardtype.txt
preseed NI
unshare --mount sh -c "mount -t tmpfs -o size=4k,mode=2775,gid=$(getent group ostrel | cut -d: -f3) full /var/lib/ostrel &&
    dd if=/dev/zero of=/var/lib/ostrel/filler bs=4k count=1 2>/dev/null; timeout 120 dpkg-reconfigure verloom; ls -A /var/lib/ostrel >'$WORK/left'" \
    >>"$WORK/dpkg.log" 2>&1
check "a full data folder: nothing preset, nothing left of the try" filler "$(cat "$WORK/left")"
check "a full data folder: said why" yes "$(grep -q 'could not write' "$WORK/dpkg.log" && echo yes)"

dpkg_do dpkg --purge verloom
check "purged: the package gone" "" "$(dpkg-query -W -f='${Status}' verloom 2>/dev/null | grep installed)"
check "purged: the answer forgotten" "10 verloom/cardtype doesn't exist" "$(answer)"

finish
