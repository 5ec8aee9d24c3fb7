#!/usr/bin/env bash
# A shared laboratory PC: several operator accounts saving after each other, with any
# umask, in a shared folder and through an administrator's link; accounts that may not
# save; links planted by an operator; and the real program run by two operators.
# Makes its own accounts and group and removes them again.
CARDTOOL=$1 VERLOOM_BIN=$2
. "$(dirname "$0")/../lib.sh"

if ! command -v useradd >/dev/null || ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null ||
    [ "$(id -u)" -ne 0 ]; then
    skip "accounts: needs root, useradd and setpriv"
    finish
    exit
fi

# Accounts of our own: two operators in the lab group, one outside it, one that only an
# ACL lets in. Names carry our PID so that nothing of the machine's is touched.
P=vl$$
LAB=${P}lab
groupadd "$LAB" && at_exit "groupdel $LAB"
for who in a b out acl; do
    useradd --no-create-home --user-group --shell /usr/sbin/nologin "$P$who" && at_exit "userdel $P$who; groupdel $P$who 2>/dev/null"
done
usermod -a -G "$LAB" "${P}a"
usermod -a -G "$LAB" "${P}b"
chmod 755 "$WORK"

# as WHO UMASK COMMAND...: runs COMMAND as account WHO (root as itself) with UMASK.
as() {
    local who=$1 mask=$2
    shift 2
    if [ "$who" = root ]; then
        (umask "$mask" && "$@")
    else
        setpriv --reuid="$P$who" --regid="$P$who" --init-groups bash -c 'umask "$0" && exec "$@"' "$mask" "$@"
    fi
}
# save WHO UMASK DIR TOKEN: prints what cardtool said.
save() { as "$1" "$2" "$CARDTOOL" save "$3" "$4" 2>&1; }

# Three lab layouts, each a program folder whose card-type file the operators share:
#  setgid  - the folder root:lab 2775
#  plain   - the folder root:lab 0775, no setgid: each saver's own group
#  link    - the folder root's 0755, cardtype.txt root's link into a data folder root:lab 2775
layout() {
    local kind=$1 dir
    dir=$(mktemp -d "$WORK/$kind.XXXX")
    case $kind in
    setgid) chgrp "$LAB" "$dir" && chmod 2775 "$dir" ;;
    plain) chgrp "$LAB" "$dir" && chmod 0775 "$dir" ;;
    link)
        chmod 755 "$dir"
        mkdir -m 2775 "$dir/data" && chgrp "$LAB" "$dir/data" && chmod 2775 "$dir/data"
        ln -s "$dir/data/cardtype.txt" "$dir/cardtype.txt" ;;
    esac
    echo "$dir"
}
# The file the bytes end up in.
stored_in() { if [ -L "$1/cardtype.txt" ]; then echo "$1/data/cardtype.txt"; else echo "$1/cardtype.txt"; fi; }

for kind in setgid plain link; do
    dir=$(layout "$kind")
    file=$(stored_in "$dir")
    # Root first, then the operators after each other with every umask.
    while read -r who mask token bytes; do
        check "$kind: $who (umask $mask) saves $token" saved "$(save "$who" "$mask" "$dir" "$token")"
        check "$kind: $who (umask $mask): the line" "$bytes" "$(bytes_of "$file")"
        check "$kind: $who (umask $mask): readable by an account outside the group" "$bytes" \
            "$(as out 022 od -An -c "$file" 2>&1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
    done <<'SAVES'
root 022 NI N I \r \n
a 022 EXACQ E X A C Q \r \n
b 022 MNI M N I \r \n
a 077 NI N I \r \n
b 002 EXACQ E X A C Q \r \n
a 002 MNI M N I \r \n
SAVES
    [ "$kind" = link ] && check "link: the administrator's link stays" yes "$([ -L "$dir/cardtype.txt" ] && echo yes)"
    [ "$kind" != plain ] && check "$kind: the file keeps the lab group" "$LAB" "$(stat -c %G "$file")"
    out=$(save out 022 "$dir" NI)
    check "$kind: an account outside the group is told" yes "$(case $out in failed:*) echo yes ;; *) echo "no: $out" ;; esac)"
    check "$kind: ... and the line stays" "M N I \r \n" "$(bytes_of "$file")"
    check "$kind: only the card-type file in the folder" "cardtype.txt" "$(ls -A "$(dirname "$file")" | tr '\n' ' ' | sed 's/ $//')"
done

# An ACL lets one more account write the folder and the file: it keeps its right after
# another operator's save.
dir=$(layout setgid)
printf 'NI\r\n' >"$dir/cardtype.txt"
chmod 664 "$dir/cardtype.txt"
if setfacl -m "u:${P}acl:rwx" "$dir" 2>/dev/null && setfacl -m "u:${P}acl:rw" "$dir/cardtype.txt" 2>/dev/null; then
    check "ACL: an operator saves" saved "$(save a 022 "$dir" EXACQ)"
    check "ACL: the file keeps its ACL entry" "user:${P}acl:rw-" "$(getfacl -p "$dir/cardtype.txt" 2>/dev/null | grep "^user:${P}acl:")"
    check "ACL: the ACL's account saves after it" saved "$(save acl 022 "$dir" MNI)"
    check "ACL: its line" "M N I \r \n" "$(bytes_of "$dir/cardtype.txt")"
else
    skip "ACL: setfacl is not installed, or this file system keeps no ACLs"
fi

# A file the administrator made read-only for everyone stays as it is, for root too.
dir=$(layout setgid)
printf 'NI\r\n' >"$dir/cardtype.txt"
chmod 444 "$dir/cardtype.txt"
for who in a root; do
    out=$(save "$who" 022 "$dir" MNI)
    check "read-only for everyone: $who is told" yes "$(case $out in failed:*) echo yes ;; *) echo "no: $out" ;; esac)"
    check "read-only for everyone: $who leaves the line" "N I \r \n" "$(bytes_of "$dir/cardtype.txt")"
done

# Links planted by operator a in the shared folder: b's save never writes through them.
home=$(mktemp -d "$WORK/home.XXXX")
chown "${P}b:${P}b" "$home"
printf 'my notes\n' >"$home/notes"
# A device like /dev/null, made here: a faulty save must never reach the machine's own.
mknod -m 666 "$home/null" c 1 3
chown "${P}b:${P}b" "$home/notes"
while IFS='|' read -r name target; do
    for who in b root; do
        dir=$(layout setgid)
        as a 022 ln -s "$target" "$dir/cardtype.txt"
        [ "$target" = self ] && { rm "$dir/cardtype.txt"; as a 022 ln -s cardtype.txt "$dir/cardtype.txt"; }
        check "planted link to $name: read as nothing" none "$(as "$who" 022 "$CARDTOOL" load "$dir")"
        out=$(save "$who" 022 "$dir" NI)
        # The link itself is replaced by the file; what it named is untouched.
        check "planted link to $name, $who saves: the link replaced by the file" "saved N I \r \n" \
            "$out $([ -L "$dir/cardtype.txt" ] && echo link || bytes_of "$dir/cardtype.txt")"
    done
done <<LINKS
another account's file|$home/notes
a device|$home/null
a directory|$home
itself|self
LINKS
check "planted links: the other account's file untouched" "my notes" "$(cat "$home/notes")"
check "planted links: the device is still a device" yes "$([ -c "$home/null" ] && echo yes)"
check "planted links: the directory untouched" "notes null" "$(ls -A "$home" | tr '\n' ' ' | sed 's/ $//')"

# The real program, run by two operators after each other in the link layout; the
# program folder is root's, so they can change nothing there but through the link.
start_x
dir=$(layout link)
cp "$VERLOOM_BIN" "$dir/verloom"
chmod 755 "$dir/verloom"
for step in "a Up EXACQ E X A C Q \r \n" "b Up NI N I \r \n"; do
    read -r who key token bytes <<<"$step"
    start_as "$P$who" "$dir/verloom"
    xdotool key --delay 80 Tab "$key" Tab space
    wait_app
    check "program as operator $who: exit status" 0 "$APP_STATUS"
    check "program as operator $who: stored through the link" "$bytes" "$(bytes_of "$dir/data/cardtype.txt")"
done
check "program: nothing else beside the program" "cardtype.txt verloom" "$(ls -A "$dir" | grep -v data | tr '\n' ' ' | sed 's/ $//')"

finish
