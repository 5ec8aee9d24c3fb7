#!/usr/bin/env bash
# A shared laboratory PC: several operator accounts saving after each other, with any
# umask, in a shared folder and through an administrator's link; accounts that may not
# save; links planted by an operator; and the real program run by two operators.
# Makes its own accounts and group and removes them again.
CARDTOOL=$1 VERLOOM_BIN=$2 INTRUDER=$3
. "$(dirname "$0")/../harness.sh"
changes_the_machine "The accounts suite"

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
# Each removal is registered before the account is made: an interruption in between
# must not leave it behind.
at_exit "groupdel $LAB 2>/dev/null"
groupadd "$LAB"
for who in a b out acl; do
    at_exit "userdel $P$who 2>/dev/null; groupdel $P$who 2>/dev/null"
    useradd --no-create-home --user-group --shell /usr/sbin/nologin "$P$who"
done
usermod -a -G "$LAB" "${P}a"
usermod -a -G "$LAB" "${P}b"
chmod 755 "$WORK"
# The operators run our tools from where they can reach them, not from a build tree
# that may lie under root's own home.
mkdir -m 755 "$WORK/bin"
for tool in CARDTOOL INTRUDER; do
    install -m 755 "${!tool}" "$WORK/bin/" && printf -v "$tool" '%s' "$WORK/bin/$(basename "${!tool}")"
done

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
# as_name WHO: the account's name.
as_name() { if [ "$1" = root ]; then echo root; else echo "$P$1"; fi; }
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
        check "$kind: $who (umask $mask): 0644, the saver's" "644 $(as_name "$who")" "$(stat -c '%a %U' "$file")"
        check "$kind: $who (umask $mask): readable by an account outside the group" "$bytes" \
            "$(as out 022 od -An -c "$file" 2>&1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
    done <<'SAVES'
root 022 NI N I \r \n
a 022 EXACQ E X A C Q \r \n
b 022 MNI M N I \r \n
a 077 NI N I \r \n
b 002 EXACQ E X A C Q \r \n
a 002 MNI M N I \r \n
b 000 NI N I \r \n
SAVES
    [ "$kind" = link ] && check "link: the administrator's link stays" yes "$([ -L "$dir/cardtype.txt" ] && echo yes)"
    [ "$kind" != plain ] && check "$kind: the file keeps the lab group" "$LAB" "$(stat -c %G "$file")"
    out=$(save out 022 "$dir" NI)
    check "$kind: an account outside the group is told" yes "$(case $out in failed:*) echo yes ;; *) echo "no: $out" ;; esac)"
    check "$kind: ... and the line stays" "N I \r \n" "$(bytes_of "$file")"
    check "$kind: only the card-type file in the folder" "cardtype.txt" "$(ls -A "$(dirname "$file")" | tr '\n' ' ' | sed 's/ $//')"
done

# What operator a sets on its own file does not outlive b's save: the folder decides,
# never the previous saver. Afterwards the file is b's line, readable by an account
# outside the group, writable by none but b.
have_acl=$(setfacl -m "u:${P}out:rw" "$WORK" 2>/dev/null && setfacl -b "$WORK" && echo yes)
while IFS='|' read -r what command; do
    [ "$what" = "an ACL entry for another account" ] && [ -z "$have_acl" ] &&
        { skip "a's file, $what: setfacl is not installed, or this file system keeps no ACLs"; continue; }
    dir=$(layout setgid)
    check "a's file, $what: a saves" saved "$(save a 022 "$dir" NI)"
    as a 022 sh -c "$command" _ "$dir/cardtype.txt" "${P}out"
    check "a's file, $what: b saves" saved "$(save b 022 "$dir" MNI)"
    check "a's file, $what: b's line" "M N I \r \n" "$(bytes_of "$dir/cardtype.txt")"
    check "a's file, $what: 0644, b's, no ACL entry" "644 ${P}b " \
        "$(stat -c '%a %U' "$dir/cardtype.txt") $(getfacl -cp "$dir/cardtype.txt" 2>/dev/null | grep '^user:[^:]' | tr '\n' ' ')"
    check "a's file, $what: readable outside the group" "M N I \r \n" \
        "$(as out 022 od -An -c "$dir/cardtype.txt" 2>&1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
    as out 022 sh -c 'printf "NI\r\n" >"$1"' _ "$dir/cardtype.txt" 2>/dev/null
    as a 022 sh -c 'printf "NI\r\n" >"$1"' _ "$dir/cardtype.txt" 2>/dev/null
    check "a's file, $what: neither a nor an outsider writes it in place" "M N I \r \n" "$(bytes_of "$dir/cardtype.txt")"
done <<'CHANGES'
chmod 600|chmod 600 "$1"
chmod 666|chmod 666 "$1"
chmod 444|chmod 444 "$1"
an ACL entry for another account|setfacl -m "u:$2:rw" "$1"
CHANGES

# The folder's default ACL is the administrator's: each new file carries it, and an
# account it lets into the folder saves after another's save.
if [ -n "$have_acl" ]; then
    dir=$(layout setgid)
    setfacl -m "u:${P}acl:rwx" "$dir" && setfacl -d -m "u:${P}acl:rwx,u:${P}out:r" "$dir"
    check "default ACL: an operator saves" saved "$(save a 022 "$dir" EXACQ)"
    check "default ACL: the new file carries it" "user:${P}acl:rwx #effective:r-- user:${P}out:r-- " \
        "$(getfacl -cp "$dir/cardtype.txt" 2>/dev/null | grep "^user:[^:]" | sort | tr -s '\t\n' '  ')"
    check "default ACL: the account it lets in saves after it" saved "$(save acl 022 "$dir" MNI)"
    check "default ACL: its line" "M N I \r \n" "$(bytes_of "$dir/cardtype.txt")"
else
    skip "default ACL: setfacl is not installed, or this file system keeps no ACLs"
fi

# Operator a swaps every new entry in the folder with a file of its own
# (renameat2 RENAME_EXCHANGE) while b and root save: a save swapped under it says so,
# and one reported as done holds the saver's own line in the saver's own file.
dir=$(layout setgid)
as a 022 sh -c 'printf "NI\r\n" >"$1/own"' _ "$dir"
setpriv --reuid="${P}a" --regid="${P}a" --init-groups "$INTRUDER" "$dir" own >"$WORK/swaps" 2>&1 &
intruder=$!
started "$intruder"
# Under way once it watches the folder: its inotify watch shows in /proc.
for _ in $(seq 100); do grep -qs '^inotify wd:' /proc/"$intruder"/fdinfo/* && break; sleep 0.05; done
refused=0 wrong=0
for who in b root b root b root b root b root; do
    out=$(save "$who" 022 "$dir" MNI)
    case $out in
    saved) [ "$(bytes_of "$dir/cardtype.txt") $(stat -c %U "$dir/cardtype.txt")" = "M N I \r \n $(as_name "$who")" ] ||
        { wrong=$((wrong + 1)); echo "     $who was told saved; the file: $(bytes_of "$dir/cardtype.txt"), $(stat -c %U "$dir/cardtype.txt")"; } ;;
    "failed: Something else changed the folder during the save.") refused=$((refused + 1)) ;;
    *) wrong=$((wrong + 1)); echo "     $who: $out" ;;
    esac
done
kill -TERM "$intruder"
wait "$intruder"
check "swapped saves: none reported as done with another's file" 0 "$wrong"
check "swapped saves: every swap the intruder made was told" "$(cat "$WORK/swaps")" "$refused"
check_within "swapped saves: the intruder swapped" 1 11 "$refused"

# Operator a acts at each step of b's save, b stopped right there (VERLOOM_STOP_AT):
# every such save is told, never reported as done with a's file. Each row fails without
# its check; the inode row (a removes b's closed temporary file and makes files until
# one gets its inode number, which ext4 hands out at once) without both b's save holding
# its file open past the close and comparing owner and size.
# between STEP ACTION: b's save of MNI, stopped at STEP while a does ACTION (a command
# for sh, with $1 the folder and $2 the temporary file's name); prints what b was told.
between() {
    local step=$1 action=$2 dir pid name state
    dir=$(layout setgid)
    as a 022 sh -c 'printf "EXACQ" >"$1/own"' _ "$dir"
    setpriv --reuid="${P}b" --regid="${P}b" --init-groups env VERLOOM_STOP_AT="$step" \
        "$CARDTOOL" save "$dir" MNI >"$WORK/told" 2>"$WORK/stopped" &
    pid=$!
    started "$pid"
    for _ in $(seq 100); do
        state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
        [ "$state" = T ] && break
        sleep 0.05
    done
    name=$(sed -n 's/^stopped //p' "$WORK/stopped")
    as a 022 sh -c "$action" _ "$dir" "$name"
    kill -CONT "$pid"
    wait "$pid"
    cat "$WORK/told"
}
while IFS='|' read -r what step action; do
    check "b stopped, a $what: b is told" "failed: Something else changed the folder during the save." \
        "$(between "$step" "$action")"
done <<'BETWEEN'
takes the temporary name before it is written|made|mv "$1/$2" "$1/aside" && mv "$1/own" "$1/$2"
exchanges the written temporary file|written|python3 -c 'import ctypes,os,sys; l=ctypes.CDLL(None,use_errno=True); sys.exit(l.renameat2(-100,sys.argv[1].encode(),-100,sys.argv[2].encode(),2))' "$1/own" "$1/$2"
reuses the inode of the closed temporary file|written|n=$(stat -c %i "$1/$2"); rm -f "$1/$2"; for i in $(seq 64); do printf EXACQ >"$1/made$i"; [ "$(stat -c %i "$1/made$i")" = "$n" ] && break; done; mv "$1/made$i" "$1/$2"
exchanges the file just renamed|renamed|python3 -c 'import ctypes,os,sys; l=ctypes.CDLL(None,use_errno=True); sys.exit(l.renameat2(-100,sys.argv[1].encode(),-100,sys.argv[2].encode(),2))' "$1/own" "$1/cardtype.txt"
BETWEEN

# A member's FIFO in the file's place no longer refuses every later save (nor hangs the
# acquisition system's reads): b's save replaces it.
dir=$(layout setgid)
as a 022 mkfifo "$dir/cardtype.txt"
check "a's FIFO in the file's place: b saves" saved "$(save b 022 "$dir" NI)"
check "a's FIFO in the file's place: b's line" "N I \r \n" "$(bytes_of "$dir/cardtype.txt")"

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
