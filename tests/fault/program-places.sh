#!/usr/bin/env bash
# The real program where it may be installed and started, and with faults around it.
VERLOOM_BIN=$1 XPROBE=$2
. "$(dirname "$0")/../harness.sh"
changes_the_machine "The program in odd places (loop devices, mounts)"
start_x

# A folder whose path has blanks and letters beyond ASCII.
dir="$WORK/Ostrel Daten – Käfer/ünd so"
mkdir -p "$dir"
cp "$VERLOOM_BIN" "$dir/verloom"
printf 'EXACQ\r\n' >"$dir/cardtype.txt"
start_app "$dir"
xdotool key Tab Up alt+o
wait_app
check "odd path: exit status" 0 "$APP_STATUS"
check "odd path: stored beside the program" "N I \r \n" "$(bytes_of "$dir/cardtype.txt")"

# Started through a symbolic link: the file is the one beside the real executable.
real=$(new_install)
links=$(mktemp -d "$WORK/links.XXXX")
ln -s "$real/verloom" "$links/verloom"
printf 'EXACQ\r\n' >"$real/cardtype.txt"
start_app "$links"
xdotool key space
wait_app
check "through a link: exit status" 0 "$APP_STATUS"
check "through a link: read and stored beside the real executable" "E X A C Q \r \n" "$(bytes_of "$real/cardtype.txt")"
check "through a link: nothing beside the link" "absent" "$(bytes_of "$links/cardtype.txt")"

# A FIFO in the file's place does not hold up the start.
dir=$(new_install)
mkfifo "$dir/cardtype.txt"
started=$(now_ms)
start_app "$dir"
check_within "FIFO: window mapped within ms" 0 5000 $(($(now_ms) - started))
check "FIFO: a window" yes "$([ -n "$WIN" ] && echo yes)"
"$XPROBE" close "$WIN"
wait_app
check "FIFO: closing ends with status 1" 1 "$APP_STATUS"
check "FIFO: left in place" yes "$([ -p "$dir/cardtype.txt" ] && echo yes)"

# A full disk: the operator is told, and the file keeps its old line.
if ! unshare -m --propagation private true 2>/dev/null; then
    skip "full disk: unshare -m is not permitted here"
else
    dir=$(new_install)
    out=$(unshare -m --propagation private bash -c '
        dir=$1 xprobe=$2
        mount -t tmpfs -o size=64k tmpfs "$dir" || exit 1
        cp "$3" "$dir/verloom" 2>/dev/null || { mount -o remount,size=4M "$dir"; cp "$3" "$dir/verloom"; mount -o remount,size=$(( $(du -k "$dir/verloom" | cut -f1) + 8 ))k "$dir"; }
        printf "EXACQ\r\n" >"$dir/cardtype.txt"
        dd if=/dev/zero of="$dir/fill" bs=1k 2>/dev/null
        "$dir/verloom" 2>/dev/null &
        pid=$!
        win=$(timeout 10 xdotool search --all --sync --onlyvisible --pid $pid --name "^Verloom\$" | head -n 1)
        xdotool windowfocus --sync "$win"
        xdotool key space
        count() { xdotool search --all --onlyvisible --pid $pid --name "^Verloom\$" 2>/dev/null | wc -l; }
        for _ in $(seq 50); do [ "$(count)" -ge 2 ] && break; sleep 0.1; done
        echo "windows=$(count)"
        xdotool key Return
        for _ in $(seq 50); do [ "$(count)" -le 1 ] && break; sleep 0.1; done
        "$xprobe" close "$win"
        wait $pid
        echo "status=$?"
        echo "bytes=$(od -An -c "$dir/cardtype.txt" | tr -s " \n" " " | sed "s/^ //; s/ \$//")"
    ' _ "$dir" "$XPROBE" "$VERLOOM_BIN" 2>&1)
    check "full disk: a message besides the window" "windows=2" "$(echo "$out" | grep '^windows=')"
    check "full disk: closed afterwards with status 1" "status=1" "$(echo "$out" | grep '^status=')"
    check "full disk: old line kept" "bytes=E X A C Q \r \n" "$(echo "$out" | grep '^bytes=')"
fi

# Two instances confirming different kinds at nearly the same moment: one whole line.
# Each preselects what the file held when it started.
dir=$(new_install)
printf 'NI\r\n' >"$dir/cardtype.txt"
start_app "$dir"
first_pid=$APP_PID first_win=$WIN
printf 'EXACQ\r\n' >"$dir/cardtype.txt"
start_app "$dir"
second_pid=$APP_PID second_win=$WIN
xdotool windowfocus --sync "$first_win"
xdotool key space
xdotool windowfocus --sync "$second_win"
xdotool key space
APP_PID=$first_pid
wait_app
first_status=$APP_STATUS
APP_PID=$second_pid
wait_app
check "two instances: both end with status 0" "0 0" "$first_status $APP_STATUS"
check "two instances: one whole line" yes \
    "$(case $(bytes_of "$dir/cardtype.txt") in "N I \r \n" | "E X A C Q \r \n") echo yes ;; *) bytes_of "$dir/cardtype.txt" ;; esac)"
check "two instances: nothing else left" "cardtype.txt verloom" "$(ls -A "$dir" | grep -v -E '^std(out|err)$' | tr '\n' ' ' | sed 's/ $//')"

# A program folder the system cannot name (not valid UTF-8) or that is too long for the
# kernel to tell: the start reads no kind, OK says the save failed, and nothing is
# written anywhere else, the working folder included.
# unnamed WORKING-FOLDER PROGRAM NAME: PROGRAM may be relative to WORKING-FOLDER.
unnamed() {
    local cwd=$1 program=$2 name=$3
    # env, not cd and exec: bash would make the paths absolute, too long to use.
    env --chdir="$cwd" "$program" >/dev/null 2>&1 &
    await_window $!
    xdotool key space
    windows() { xdotool search --all --onlyvisible --pid "$APP_PID" --name '^Verloom$' 2>/dev/null | wc -l; }
    for _ in $(seq 50); do [ "$(windows)" -ge 2 ] && break; sleep 0.1; done
    check "$name: a message besides the window" 2 "$(windows)"
    xdotool key Return
    for _ in $(seq 50); do [ "$(windows)" -le 1 ] && break; sleep 0.1; done
    "$XPROBE" close "$WIN"
    wait_app
    check "$name: closed afterwards with status 1" 1 "$APP_STATUS"
    check "$name: nothing written in the working folder" "" "$(ls -A "$cwd")"
}
dir="$WORK/Messger"$'\xe4'"t"
mkdir "$dir"
cp "$VERLOOM_BIN" "$dir/verloom"
printf 'EXACQ\r\n' >"$dir/cardtype.txt"
mkdir "$WORK/cwd"
unnamed "$WORK/cwd" "$dir/verloom" "folder name not UTF-8"
check "folder name not UTF-8: the file keeps its line" "E X A C Q \r \n" "$(bytes_of "$dir/cardtype.txt")"

# Longer than PATH_MAX (4096 bytes), started as ../verloom from a folder inside it.
deep=$WORK/deep
mkdir "$deep"
(
    cd "$deep" || exit 1
    for _ in $(seq 22); do
        part=$(printf '%0200d' 0)
        mkdir "$part" && cd "$part" || exit 1
    done
    cp "$VERLOOM_BIN" verloom && mkdir cwd
    check "folder path longer than PATH_MAX: the kernel cannot tell it" 0 "$(readlink /proc/self/cwd 2>/dev/null | wc -c)"
    unnamed cwd ../verloom "folder path longer than PATH_MAX"
    check "folder path longer than PATH_MAX: no file beside the program" absent "$(bytes_of cardtype.txt)"
    finish >/dev/null
    echo "$PASSED $FAILED"
) >"$WORK/deep.out"
echo "$(head -n -1 "$WORK/deep.out")"
read -r deep_passed deep_failed <<<"$(tail -n 1 "$WORK/deep.out")"
PASSED=$((PASSED + deep_passed)) FAILED=$((FAILED + deep_failed))

# Durable before it is shown as done: an image of the disk, copied the moment the
# program ends (a power cut then), holds the new line. The file system commits its
# journal only every 60 s here, so only the program's own syncs can have put it there.
if ! unshare -m --propagation private true 2>/dev/null || ! command -v debugfs >/dev/null; then
    skip "disk image at the end: unshare -m or debugfs is missing"
else
    img=$WORK/disk.img
    truncate -s 32M "$img" && mkfs.ext4 -q -F "$img"
    mkdir "$WORK/mnt"
    out=$(unshare -m --propagation private bash -c '
        img=$1 mnt=$2
        mount -o loop,commit=60 "$img" "$mnt" || { echo "status=no loop device"; exit 0; }
        cp "$3" "$mnt/verloom" && printf "EXACQ\r\n" >"$mnt/cardtype.txt" && sync -f "$mnt/cardtype.txt" && sync
        "$mnt/verloom" 2>/dev/null &
        pid=$!
        win=$(timeout 10 xdotool search --all --sync --onlyvisible --pid $pid --name "^Verloom\$" | head -n 1)
        xdotool windowfocus --sync "$win"
        xdotool key --delay 80 Tab Up Tab space
        for _ in $(seq 150); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
        kill -KILL $pid 2>/dev/null
        wait $pid
        status=$?
        cp "$img" "$img.copy"
        echo "status=$status"
        umount "$mnt"
    ' _ "$img" "$WORK/mnt" "$VERLOOM_BIN" 2>&1)
    if [ "$(echo "$out" | grep '^status=')" = "status=no loop device" ]; then
        skip "disk image at the end: no loop device here"
    else
        check "disk image at the end: status 0" "status=0" "$(echo "$out" | grep '^status=')"
        # Replaying the journal, as the next mount after a power cut would.
        e2fsck -fy "$img.copy" >/dev/null 2>&1
        check "disk image at the end: the new line" "N I \r \n" \
            "$(debugfs -R 'cat /cardtype.txt' "$img.copy" 2>/dev/null | od -An -c | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
    fi
fi

finish
