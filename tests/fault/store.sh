#!/usr/bin/env bash
# The card-type file under faults: after every save, finished, failed or killed, the file
# holds exactly its old bytes or exactly the new line, and every failure is reported.
CARDTOOL=$1
. "$(dirname "$0")/../harness.sh"
changes_the_machine "The store under mounted faults"

OLD=$'EXACQ\r\n'
OLD_BYTES="E X A C Q \r \n"
NEW_BYTES="N I \r \n"

# expect_save NAME OUTCOME OUTPUT BYTES: OUTCOME is "saved", "failed" (reported, old bytes
# kept), "killed" (old bytes kept), "either" (what was reported is what the file holds),
# "reported" (a failure reported; the file holds a whole line, old or new) or "whole"
# (killed; the file holds a whole line, old or new).
expect_save() {
    local name=$1 outcome=$2 output=$3 bytes=$4
    [ "$outcome" = either ] && case $output in saved) outcome=saved ;; *) outcome=failed ;; esac
    case $outcome in
    saved)
        check "$name: reported saved" saved "$output"
        check "$name: new line only" "$NEW_BYTES" "$bytes" ;;
    failed)
        check "$name: failure reported" yes "$(case $output in failed:*) echo yes ;; *) echo "no: $output" ;; esac)"
        check "$name: old bytes kept" "$OLD_BYTES" "$bytes" ;;
    killed)
        check "$name: old bytes kept" "$OLD_BYTES" "$bytes" ;;
    reported | whole)
        [ "$outcome" = reported ] &&
            check "$name: failure reported" yes "$(case $output in failed:*) echo yes ;; *) echo "no: $output" ;; esac)"
        check "$name: a whole line, old or new" yes \
            "$(case $bytes in "$OLD_BYTES" | "$NEW_BYTES") echo yes ;; *) echo "no: $bytes" ;; esac)" ;;
    esac
}

# fresh_dir: a folder holding the old file; prints its path.
fresh_dir() {
    local dir
    dir=$(mktemp -d "$WORK/d.XXXX")
    printf '%s' "$OLD" >"$dir/cardtype.txt"
    echo "$dir"
}

# --- Mounts, in a private mount namespace that goes away with the command. ---
if ! unshare -m --propagation private true 2>/dev/null; then
    for case in "full file system" "no free inodes" "read-only mount"; do skip "$case: unshare -m is not permitted here"; done
else
    in_namespace() { unshare -m --propagation private bash -c "$1" 2>&1; }
    mnt=$WORK/mnt
    mkdir "$mnt"
    # Full: the old file, then zeros until no block is left.
    out=$(in_namespace "mount -t tmpfs -o size=64k tmpfs '$mnt' && printf '%s' '$OLD' >'$mnt/cardtype.txt' &&
        (dd if=/dev/zero of='$mnt/fill' bs=1k 2>/dev/null; true) &&
        '$CARDTOOL' save '$mnt' NI; echo \"bytes=\$(od -An -c '$mnt/cardtype.txt' | tr -s ' \n' ' ')\"")
    expect_save "full file system" failed "$(echo "$out" | head -n 1)" "$(echo "$out" | sed -n 's/^bytes= *//p' | sed 's/ $//')"
    # No inodes: the old file, then empty files until none can be made.
    out=$(in_namespace "mount -t tmpfs -o nr_inodes=16 tmpfs '$mnt' && printf '%s' '$OLD' >'$mnt/cardtype.txt' &&
        for i in \$(seq 40); do { : >'$mnt/f'\$i; } 2>/dev/null; done;
        '$CARDTOOL' save '$mnt' NI; echo \"bytes=\$(od -An -c '$mnt/cardtype.txt' | tr -s ' \n' ' ')\"")
    expect_save "no free inodes" failed "$(echo "$out" | head -n 1)" "$(echo "$out" | sed -n 's/^bytes= *//p' | sed 's/ $//')"
    # Read-only: the folder bound read-only onto itself.
    dir=$(fresh_dir)
    out=$(in_namespace "mount --bind '$dir' '$dir' && mount -o remount,bind,ro '$dir' && '$CARDTOOL' save '$dir' NI")
    expect_save "read-only mount" failed "$out" "$(bytes_of "$dir/cardtype.txt")"
    check "read-only mount: named as a read-only medium, not a missing right" yes \
        "$(echo "$out" | grep -q -x 'problem: a read-only medium' && echo yes)"
fi

# --- Attributes that bind root too. ---
for target in file directory; do
    dir=$(fresh_dir)
    path=$dir
    [ "$target" = file ] && path=$dir/cardtype.txt
    if chattr +i "$path" 2>/dev/null; then
        out=$("$CARDTOOL" save "$dir" NI)
        chattr -i "$path"
        expect_save "immutable $target" failed "$out" "$(bytes_of "$dir/cardtype.txt")"
    else
        skip "immutable $target: chattr +i is not supported here"
    fi
done

# --- An unprivileged user. ---
if ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    skip "unprivileged user: setpriv cannot drop privileges here"
else
    chmod 755 "$WORK"
    as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    # A folder the user may not write: nothing can be replaced.
    dir=$(fresh_dir)
    chmod 755 "$dir"
    out=$(as_nobody "$CARDTOOL" save "$dir" NI)
    expect_save "read-only folder, unprivileged" failed "$out" "$(bytes_of "$dir/cardtype.txt")"
    # A read-only file in the user's own folder: it could be replaced, but whoever made
    # it read-only meant it to stay, so the save refuses and says why.
    dir=$(fresh_dir)
    chown 65534:65534 "$dir" "$dir/cardtype.txt"
    chmod 444 "$dir/cardtype.txt"
    out=$(as_nobody "$CARDTOOL" save "$dir" NI)
    expect_save "read-only file in a writable folder, unprivileged" failed "$out" "$(bytes_of "$dir/cardtype.txt")"
fi

# --- System calls failing, or the process killed, at each step of a save. ---
if ! strace -o /dev/null -e inject=write:error=EIO:when=1000 true 2>/dev/null; then
    skip "system call faults: strace cannot inject here"
else
    # fault NAME OUTCOME STRACE-ARGS...
    fault() {
        local name=$1 outcome=$2 dir out
        shift 2
        dir=$(fresh_dir)
        out=$(strace -f -o /dev/null "$@" "$CARDTOOL" save "$dir" NI 2>/dev/null)
        expect_save "$name" "$outcome" "$out" "$(bytes_of "$dir/cardtype.txt")"
        # Nothing but the card-type file is left behind, except after a kill at the
        # replace, where a hidden temporary file may stay (never the card-type file itself).
        [ "$outcome" != killed ] && [ "$outcome" != whole ] &&
            check "$name: no temporary file left" "cardtype.txt" "$(ls -A "$dir" | tr '\n' ' ' | sed 's/ $//')"
    }
    fault "write fails with EIO" failed -e inject=write:error=EIO:when=1
    fault "write fails with ENOSPC" failed -e inject=write:error=ENOSPC:when=1
    # The first fsync is the written file's, the second the folder's after the replace.
    fault "file sync fails with EIO" failed -e inject=fsync:error=EIO:when=1
    fault "file sync fails with ENOSPC" failed -e inject=fsync:error=ENOSPC:when=1
    fault "rename fails" failed -e inject=rename,renameat,renameat2:error=EIO
    fault "folder sync fails with EIO" reported -e inject=fsync:error=EIO:when=2
    fault "killed at write" killed -e inject=write:signal=KILL:when=1
    fault "killed at the file sync" killed -e inject=fsync:signal=KILL:when=1
    fault "killed at the replace" killed -e inject=rename,renameat,renameat2:signal=KILL
    fault "killed at the folder sync" whole -e inject=fsync:signal=KILL:when=2
    # A save is reported only once it is on the disk: the line written, the file synced
    # and closed, renamed over the old one, the folder synced, and only then "saved".
    strace -f -e trace=write,fsync,close,rename,renameat,renameat2 -o "$WORK/order" "$CARDTOOL" save "$(fresh_dir)" NI >/dev/null
    order=$(awk '/write\(1,/ {print "reported"; next} /write\(/ && /NI/ {print "written"; seen=1; next}
        /fsync\(/ {print "synced"; next} seen && /close\(/ {print "closed"; seen=0; next}
        /rename/ {print "renamed"}' "$WORK/order" | tr '\n' ' ')
    check "the order of a save" "written synced closed renamed synced reported " "$order"
    # A failed close of the written file fails the save before anything is replaced.
    nth=$(awk '/close\(/ {n++} /write\(/ && /NI/ {seen=1} seen && /close\(/ {print n; exit}' "$WORK/order")
    fault "close of the written file fails" failed -e inject=close:error=EIO:when="$nth"

    # A save killed before its replace leaves a hidden temporary file; the same account's
    # next save removes it once it is over a minute old, never a younger one (a save
    # that may still be running) nor another account's.
    dir=$(fresh_dir)
    : "$(strace -f -o /dev/null -e inject=rename,renameat,renameat2:signal=KILL "$CARDTOOL" save "$dir" NI 2>&1)"
    left=$(cd "$dir" && ls -A | grep -v '^cardtype.txt$')
    check "killed save: one hidden temporary file left" yes "$(case $left in .cardtype.txt.verloom-??????) echo yes ;; *) echo "no: $left" ;; esac)"
    touch -d '2 minutes ago' "$dir/$left"
    printf 'x' >"$dir/.cardtype.txt.verloom-young1" && printf 'x' >"$dir/.cardtype.txt.verloom-other1"
    touch -d '2 minutes ago' "$dir/.cardtype.txt.verloom-other1" && chown 65534 "$dir/.cardtype.txt.verloom-other1"
    # An old file of this account's own whose name merely looks alike is not ours.
    printf 'x' >"$dir/.cardtype.txt.looksa" && touch -d '2 minutes ago' "$dir/.cardtype.txt.looksa"
    out=$("$CARDTOOL" save "$dir" MNI)
    check "killed save: the next save is done" saved "$out"
    check "killed save: its old temporary file removed, the rest kept" ".cardtype.txt.looksa .cardtype.txt.verloom-other1 .cardtype.txt.verloom-young1 cardtype.txt" \
        "$(ls -A "$dir" | sort | tr '\n' ' ' | sed 's/ $//')"
fi

# --- Bad entries in the file's place: read at once, as no kind. ---
# entry NAME EXPECTED SETUP (run in the folder)
entry() {
    local name=$1 expected=$2 dir started out took
    dir=$(mktemp -d "$WORK/e.XXXX")
    (cd "$dir" && eval "$3")
    started=$(now_ms)
    out=$(timeout 10 "$CARDTOOL" load "$dir")
    took=$(($(now_ms) - started))
    check "$name: read as" "$expected" "$out"
    check_within "$name: read in ms" 0 1000 "$took"
}
entry "FIFO" none "mkfifo cardtype.txt"
entry "link to /dev/zero" none "ln -s /dev/zero cardtype.txt"
entry "dangling link" none "ln -s nowhere cardtype.txt"
entry "directory" none "mkdir cardtype.txt"
entry "200 MB file" NI "printf 'NI\r\n' >cardtype.txt && head -c 200M /dev/zero >>cardtype.txt"
entry "random bytes" none "{ printf '\377'; head -c 4096 /dev/urandom; } >cardtype.txt"
entry "NUL bytes" none "head -c 4096 /dev/zero >cardtype.txt"
entry "first line of 1 MB" none "{ printf 'MNI'; head -c 1M /dev/zero | tr '\0' x; printf '\r\n'; } >cardtype.txt"
entry "not UTF-8" none "printf 'N\351I\r\n' >cardtype.txt"

# --- Two savers at once: the file is always one whole line. ---
dir=$(fresh_dir)
(for i in $(seq 150); do "$CARDTOOL" save "$dir" NI >/dev/null; done) &
started $!
first=$!
(for i in $(seq 150); do "$CARDTOOL" save "$dir" MNI >/dev/null; done) &
started $!
second=$!
torn=0
reads=0
while kill -0 "$first" 2>/dev/null || kill -0 "$second" 2>/dev/null; do
    bytes=$(bytes_of "$dir/cardtype.txt")
    reads=$((reads + 1))
    case $bytes in "N I \r \n" | "M N I \r \n" | "$OLD_BYTES") ;; *) torn=$((torn + 1)); echo "     seen: [$bytes]" ;; esac
done
wait "$first" "$second"
check "concurrent saves: torn or empty reads in $reads" 0 "$torn"
check "concurrent saves: nothing else left" "cardtype.txt" "$(ls -A "$dir")"

finish
