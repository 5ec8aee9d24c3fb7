#!/usr/bin/env bash
# The Debian package, end to end: built by an ordinary account, checked by lintian,
# installed, used by two operators in the group ostrel, tampered with by one, removed and
# purged. Makes its own accounts and removes them, and leaves the machine as it found it.
#   debian-package.sh [DEB]   with DEB, a package built elsewhere is installed and used
#   instead; with $VERLOOM_DEB (scripts/package deb), that package is checked and used
. "$(dirname "$0")/../harness.sh"
changes_the_machine "The package test"

if [ "$(id -u)" -ne 0 ] || ! command -v dpkg >/dev/null || ! command -v lintian >/dev/null ||
    ! command -v dpkg-shlibdeps >/dev/null; then
    skip "package: needs root, dpkg, dpkg-shlibdeps and lintian"
    finish
    exit
fi
if ! take_package package; then
    finish
    exit
fi

P=vl$$
for who in builder a b; do
    at_exit "userdel $P$who 2>/dev/null; groupdel $P$who 2>/dev/null"
    useradd --no-create-home --user-group --shell /usr/sbin/nologin "$P$who"
done
chmod 755 "$WORK"
as() { local who=$1; shift; setpriv --reuid="$P$who" --regid="$P$who" --init-groups "$@"; }
# The names on the system, as piuparts compares them before an install and after the
# purge: all but what changes on its own (logs, caches, dpkg's and apt's own records, the
# tests' sources and temporary files, account files' backups).
names_on_system() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /var/tmp \
        -o -path /var/log -o -path /var/cache -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /srv \
        -o -path /root -o -path '/etc/*-' \) -prune -o -print | LC_ALL=C sort
}
names_on_system >"$WORK/names-before"

if [ -n "${1:-}" ]; then
    # A package built elsewhere (on another release), installed as an administrator would.
    deb=$1
    pass "the package to install: $(basename "$deb")"
    apt-get install -y -q "$deb" >"$WORK/dpkg.log" 2>&1 || cat "$WORK/dpkg.log"
elif [ -n "${VERLOOM_DEB:-}" ]; then
    deb=$(realpath "$VERLOOM_DEB")
    if [ ! -f "$deb" ]; then
        fail "the package scripts/package made: VERLOOM_DEB names no file: $VERLOOM_DEB"
        finish
        exit
    fi
    pass "the package scripts/package made: $(basename "$deb")"
else
    # Built by an ordinary account with umask 002, from its own copy of the sources.
    out=$WORK/out
    mkdir "$out"
    cp -r "$ROOT/CMakeLists.txt" "$ROOT/app" "$ROOT/store" "$ROOT/packaging" "$out/"
    chown -R "${P}builder" "$out"
    as builder bash -c 'umask 002 && cd "$1" && cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF >/dev/null &&
        cmake --build build >/dev/null && cd build && cpack -G DEB' _ "$out" >"$WORK/cpack.log" 2>&1
    deb=$(ls "$out"/build/verloom_*_*.deb 2>/dev/null | head -n 1)
    if [ -z "$deb" ]; then
        fail "cpack -G DEB builds verloom_<version>_<arch>.deb"
        cat "$WORK/cpack.log"
        finish
        exit
    fi
    pass "cpack -G DEB builds $(basename "$deb")"
fi
check "the package's version is the Debian changelog's newest" \
    "$(sed -n '1s/^verloom (\([^)]*\)).*/\1/p' "$ROOT/packaging/debian/changelog")" "$(dpkg-deb -f "$deb" Version)"
if [ -z "${1:-}" ]; then
    dpkg-deb -c "$deb" >"$WORK/contents"
    echo "     contents:"
    sed 's/^/       /' "$WORK/contents"
    check "no entry owned by the builder" "" "$(awk '$2 != "root/root" {print}' "$WORK/contents")"
    check "no folder the builder's umask left group-writable" "" "$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print}' "$WORK/contents")"
    check "/opt as every system has it" "drwxr-xr-x root/root" "$(awk '$6 == "./opt/" {print $1, $2}' "$WORK/contents")"

    # In a temporary folder of its own: lintian leaves files in TMPDIR.
    TMPDIR=$WORK lintian --display-info --tag-display-limit 0 "$deb" >"$WORK/lintian" 2>&1
    echo "     lintian:"
    sed 's/^/       /' "$WORK/lintian"
    check "lintian: no errors" "" "$(grep '^E:' "$WORK/lintian")"
    check "lintian: no warnings" "" "$(grep '^W:' "$WORK/lintian")"
    # Hardened as Debian's own packages: position-independent, relocations read-only and
    # bound at start, the stack protected (fortified too: see the package's override).
    check "lintian: hardened" "" "$(grep -o 'hardening-[a-z-]*' "$WORK/lintian")"
    dpkg-deb -x "$deb" "$WORK/unpacked"
    check "hardened: PIE, RELRO, BIND_NOW, stack protector" "DYN GNU_RELRO BIND_NOW __stack_chk_fail" \
        "$(readelf -hld "$WORK/unpacked/opt/ostrel/verloom" | awk '/Type:/ {print $2} $1 == "GNU_RELRO" {print $1}
            /\(FLAGS\)/ && /BIND_NOW/ {print "BIND_NOW"}' | tr '\n' ' ')$(nm -D "$WORK/unpacked/opt/ostrel/verloom" | awk '$2 ~ /^__stack_chk_fail@/ {print $2}' | sed 's/@.*//')"
    dpkg -i "$deb" >"$WORK/dpkg.log" 2>&1 || cat "$WORK/dpkg.log"
fi

# Installed: the layout and its owners.
check "installed" "install ok installed" "$(dpkg-query -W -f='${Status}' verloom 2>/dev/null)"
check "installed: README.Debian says how to read the preset" yes \
    "$(grep -q -F 'debconf-show verloom' /usr/share/doc/verloom/README.Debian 2>/dev/null && echo yes)"
while read -r path expected; do
    check "layout: $path" "$expected" "$(stat -c '%U:%G %a %F' "$path" 2>&1)"
done <<'LAYOUT'
/opt/ostrel root:root 755 directory
/opt/ostrel/verloom root:root 755 regular file
/opt/ostrel/cardtype.txt root:root 777 symbolic link
/var/lib/ostrel root:ostrel 2775 directory
/usr/share/applications/verloom.desktop root:root 644 regular file
LAYOUT
check "layout: the link names the shared file" /var/lib/ostrel/cardtype.txt "$(readlink /opt/ostrel/cardtype.txt)"
check "the group ostrel is a system group" yes "$(awk -F: -v min="$(awk '/^SYS_GID_MAX/ {print $2}' /etc/login.defs)" '$1 == "ostrel" && $3 <= (min ? min : 999) {print "yes"}' /etc/group)"
for size in 16 32 48 64 128 256; do
    check "icon ${size}x$size" "PNG image data, $size x $size" \
        "$(file -b "/usr/share/icons/hicolor/${size}x$size/apps/verloom.png" | cut -d, -f1,2)"
done
desktop=/usr/share/applications/verloom.desktop
check "launcher validates" "" "$(desktop-file-validate "$desktop" 2>&1)"
mapfile -t argv < <(/usr/bin/python3 "$(dirname "$0")/launcher.py" "$desktop")
check "launcher's Exec" /opt/ostrel/verloom "${argv[*]}"

# Two operators in ostrel start it from the launcher's Exec and save after each other,
# through the link into /var/lib/ostrel.
usermod -a -G ostrel "${P}a"
usermod -a -G ostrel "${P}b"
start_x
for step in "a Up E X A C Q \r \n" "b Up N I \r \n"; do
    read -r who key bytes <<<"$step"
    start_as "$P$who" "${argv[@]}"
    xdotool key --delay 80 Tab "$key" Tab space
    wait_app
    check "operator $who: exit status" 0 "$APP_STATUS"
    check "operator $who: stored in /var/lib/ostrel" "$bytes" "$(bytes_of /var/lib/ostrel/cardtype.txt)"
    check "operator $who: the file belongs to ostrel" ostrel "$(stat -c %G /var/lib/ostrel/cardtype.txt)"
done

# An operator can change nothing in the program folder.
sum=$(md5sum </opt/ostrel/verloom)
while IFS='|' read -r what command; do
    as a bash -c "$command" 2>/dev/null
    check "operator cannot $what" "cardtype.txt verloom $sum /var/lib/ostrel/cardtype.txt" \
        "$(ls -A /opt/ostrel | tr '\n' ' ')$(md5sum </opt/ostrel/verloom) $(readlink /opt/ostrel/cardtype.txt)"
done <<'TAMPER'
add a qt.conf|printf '[Paths]\nPlugins=/tmp\n' >/opt/ostrel/qt.conf
add a plug-in folder|mkdir /opt/ostrel/imageformats
replace the program|cp /bin/true /opt/ostrel/verloom.new && mv /opt/ostrel/verloom.new /opt/ostrel/verloom
replace the link|ln -sfn /tmp/elsewhere /opt/ostrel/cardtype.txt
change the program|printf x >>/opt/ostrel/verloom
TAMPER
check "the program as installed" "" "$(dpkg --verify verloom 2>&1)"

# An administrator's own mode on the data folder (here a sticky bit: nobody deletes
# another's file) outlives a reinstall, as dpkg-statoverride tells it.
at_exit "dpkg-statoverride --remove /var/lib/ostrel >/dev/null 2>&1"
dpkg-statoverride --add root ostrel 3775 /var/lib/ostrel
chmod 3775 /var/lib/ostrel
dpkg -i "$deb" >"$WORK/dpkg.log" 2>&1 || cat "$WORK/dpkg.log"
check "reinstalled: the administrator's mode kept" 3775 "$(stat -c %a /var/lib/ostrel)"
dpkg-statoverride --remove /var/lib/ostrel
dpkg -i "$deb" >"$WORK/dpkg.log" 2>&1 || cat "$WORK/dpkg.log"
check "reinstalled without an override: the package's mode" 2775 "$(stat -c %a /var/lib/ostrel)"

# Removed: the stored choice stays. Purged: nothing is left.
dpkg -r verloom >/dev/null 2>&1
check "removed: the choice kept" "N I \r \n" "$(bytes_of /var/lib/ostrel/cardtype.txt)"
check "removed: the program folder gone" no "$([ -e /opt/ostrel ] && echo yes || echo no)"
dpkg --purge verloom >/dev/null 2>&1
check "purged: /var/lib/ostrel gone" no "$([ -e /var/lib/ostrel ] && echo yes || echo no)"
check "purged: the package gone" "" "$(dpkg-query -W -f='${Status}' verloom 2>/dev/null | grep installed)"
names_on_system >"$WORK/names-after"
check "purged: nothing added to the system, nothing gone from it (/opt kept, as piuparts checks)" "" \
    "$(diff "$WORK/names-before" "$WORK/names-after" | grep '^[<>]')"

# The upgrade a lab makes from the release before this one, as piuparts tests it: the
# operator's choice kept, the package whole, and after the purge nothing left.
if [ -n "${VERLOOM_PREVIOUS_DEB:-}" ]; then
    previous=$(dpkg-deb -f "$VERLOOM_PREVIOUS_DEB" Version)
    dpkg -i "$VERLOOM_PREVIOUS_DEB" >"$WORK/dpkg.log" 2>&1 || cat "$WORK/dpkg.log"
    check "the release before installed" "$previous" "$(dpkg-query -W -f='${Version}' verloom 2>/dev/null)"
    usermod -a -G ostrel "${P}a"
    as a sh -c 'printf "MNI\r\n" >/opt/ostrel/cardtype.txt'
    dpkg -i "$deb" >"$WORK/dpkg.log" 2>&1 || cat "$WORK/dpkg.log"
    check "upgraded from $previous: to this release" "$(dpkg-deb -f "$deb" Version)" "$(dpkg-query -W -f='${Version}' verloom 2>/dev/null)"
    check "upgraded from $previous: the operator's choice kept" "M N I \r \n" "$(bytes_of /var/lib/ostrel/cardtype.txt)"
    check "upgraded from $previous: the package as this release ships it" "" "$(dpkg --verify verloom 2>&1)"
    check "upgraded from $previous: the data folder" "root:ostrel 2775" "$(stat -c '%U:%G %a' /var/lib/ostrel)"
    dpkg --purge verloom >/dev/null 2>&1
    names_on_system >"$WORK/names-after"
    check "upgraded from $previous and purged: nothing added to the system, nothing gone from it" "" \
        "$(diff "$WORK/names-before" "$WORK/names-after" | grep '^[<>]')"
else
    skip "the upgrade from the release before: no package of it (VERLOOM_PREVIOUS_DEB; scripts/stage-debian makes one)"
fi

# Purged while an operator goes on making files in the data folder: the purge ends
# cleanly all the same, and says what it kept.
dpkg -i "$deb" >"$WORK/dpkg.log" 2>&1 || cat "$WORK/dpkg.log"
dpkg -r verloom >/dev/null 2>&1
# One of its names would retitle a terminal that printed it.
as a bash -c 'owned=$(printf "\033]0;OWNED\007"); while :; do
    for i in 1 2 3 4 5 6 7 8; do : >"/var/lib/ostrel/f$i" 2>/dev/null; done; : >"/var/lib/ostrel/$owned" 2>/dev/null; done' &
writer=$!
started "$writer"
for _ in $(seq 100); do [ -e /var/lib/ostrel/f8 ] && break; sleep 0.05; done # the operator at work
dpkg --purge verloom >"$WORK/purge.log" 2>&1
check "purged while an operator saves: dpkg's exit status" "0" "$?"
end_child "$writer"
check "purged while an operator saves: the package gone" "" "$(dpkg-query -W -f='${Status}' verloom 2>/dev/null | grep installed)"
check "purged while an operator saves: what was kept is named" \
    "$([ -e /var/lib/ostrel ] && echo "/var/lib/ostrel was kept" || echo none)" \
    "$(grep -o '/var/lib/ostrel was kept' "$WORK/purge.log" || echo none)"
check "purged while an operator saves: the names kept shown escaped" "" \
    "$(grep -c "$(printf '\033')" "$WORK/purge.log" | grep -v '^0$')"
rm -rf /var/lib/ostrel

finish
