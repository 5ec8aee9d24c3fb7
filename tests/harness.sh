# Shared by the end-to-end and fault scripts: a private X server, a copy of the program
# in a temporary folder, real key presses, and a tally that ends in
# "N passed, N failed, N skipped". The caller sets VERLOOM_BIN and XPROBE where it uses them.

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
set -u
PASSED=0
FAILED=0
SKIPPED=0
WORK=$(mktemp -d)
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
XVFB_PID=
STARTED=()    # processes this script started, ended on exit if still running
AT_EXIT=()    # commands to run on exit, last first (accounts to remove, and the like)

# started PID: ends PID on exit if it is still this script's child then.
started() { STARTED+=("$1"); }
# at_exit COMMAND: runs COMMAND (a string for eval) on exit.
at_exit() { AT_EXIT=("$1" "${AT_EXIT[@]}"); }
# The folder of a private session bus (tests/e2e/private-bus.sh) goes with the test.
if [ -d "${VERLOOM_PRIVATE_BUS:-}" ]; then
    at_exit "rm -rf '$VERLOOM_PRIVATE_BUS'"
fi

# end_child PID: ends PID and every process it started in turn (a bus launcher's bus), and
# where one of them leads a session of its own (started with setsid -w), every process of
# that session too, until the session is empty: a program that restarts itself in the
# background as it ends (KWin after a crash) leaves the tree but not its session. Only
# while PID is a child of this shell (or subshell), never a process that took over its
# number. Each gets SIGTERM and up to 5 s to end cleanly (an X server removes its lock and
# socket), then SIGKILL.
end_child() {
    local ppid tree=() sessions=() entry round
    ppid=$(proc_field "$1" 4)
    [ "$ppid" = "$BASHPID" ] || return 0
    kill -STOP "$1" 2>/dev/null # it starts nothing more while its own are listed
    tree=("$1:$(proc_field "$1" 22)")
    collect_tree "$1"
    for entry in "${tree[@]}"; do
        [ "$(proc_field "${entry%%:*}" 6)" = "${entry%%:*}" ] && sessions+=("${entry%%:*}")
    done
    for round in 1 2 3; do
        for entry in ${sessions[@]+"${sessions[@]}"}; do collect_session "$entry"; done
        [ ${#tree[@]} -eq 0 ] && break
        end_listed
        tree=()
    done
    wait "$1" 2>/dev/null
    return 0
}
# end_listed: sends SIGTERM to every process in tree, gives them up to 5 s, then SIGKILL.
# SIGTERM goes again each second to those still there: openbox's handler only raises a
# flag that its main loop reads before it sleeps, so a signal that comes just before it
# sleeps waits for the next X event, which at the end of a test never comes; a second
# signal finds it asleep and wakes it.
end_listed() {
    local entry left=() tenth
    for entry in "${tree[@]}"; do kill -TERM "${entry%%:*}" 2>/dev/null; done
    for entry in "${tree[@]}"; do kill -CONT "${entry%%:*}" 2>/dev/null; done
    for tenth in $(seq 50); do
        left=()
        for entry in "${tree[@]}"; do still_there "$entry" && left+=("$entry"); done
        [ ${#left[@]} -eq 0 ] && return 0
        if [ $((tenth % 10)) = 0 ]; then
            for entry in "${left[@]}"; do kill -TERM "${entry%%:*}" 2>/dev/null; done
        fi
        sleep 0.1
    done
    for entry in "${left[@]}"; do
        still_there "$entry" || continue
        echo "     $(tr '\0' ' ' <"/proc/${entry%%:*}/cmdline" 2>/dev/null)(${entry%%:*}) did not end within 5 s of SIGTERM: SIGKILL" >&2
        kill -KILL "${entry%%:*}" 2>/dev/null
    done
    return 0
}
# proc_field PID N: field N of /proc/PID/stat (4 the parent, 6 the session, 22 the start
# time), read past the command's name, which may hold spaces.
proc_field() {
    local stat fields
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
    read -ra fields <<<"${stat##*) }"
    echo "${fields[$2 - 3]}"
}
# still_there PID:START: the process started then still runs (a zombie has ended).
still_there() {
    local pid=${1%%:*}
    [ "$(proc_field "$pid" 22)" = "${1#*:}" ] && [ "$(proc_field "$pid" 3)" != Z ]
}
# collect_tree PID: adds every process below PID to tree, as PID:START.
collect_tree() {
    local child
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        tree+=("$child:$(proc_field "$child" 22)")
        collect_tree "$child"
    done
}
# collect_session SID: adds every process of the session SID to tree.
collect_session() {
    local file stat fields pid
    for file in /proc/[0-9]*/stat; do
        read -r stat 2>/dev/null <"$file" || continue
        read -ra fields <<<"${stat##*) }" # fields[0] is field 3, as in proc_field
        pid=${file#/proc/}
        [ "${fields[3]}" = "$1" ] && tree+=("${pid%/stat}:${fields[19]}")
    done
}

# take_package WHO: for the tests that install the verloom package. Where verloom is
# installed already, or /opt/ostrel or /var/lib/ostrel exists, says so and fails,
# touching nothing; otherwise has the package purged on exit (its debconf answers with
# it), then the group ostrel removed where it did not exist before.
take_package() {
    if dpkg-query -W -f='${Status}' verloom 2>/dev/null | grep -q 'install ok' ||
        [ -e /opt/ostrel ] || [ -e /var/lib/ostrel ]; then
        skip "$1: verloom, /opt/ostrel or /var/lib/ostrel is on this machine already; not touching it"
        return 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    getent group ostrel >/dev/null || at_exit "getent group ostrel >/dev/null && groupdel ostrel"
    at_exit "dpkg --purge verloom >/dev/null 2>&1; echo PURGE | debconf-communicate verloom >/dev/null 2>&1"
}

cleanup() {
    for pid in "${STARTED[@]}"; do end_child "$pid"; done
    [ -n "$XVFB_PID" ] && end_child "$XVFB_PID"
    for command in "${AT_EXIT[@]}"; do eval "$command"; done
    chattr -R -i -a "$WORK" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
# Interrupted (by hand, or by a time-out of CTest): clean up all the same.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts a private X server and exports DISPLAY.
start_x() { start_xvfb "$WORK" 1280x1024x24; }

pass() { PASSED=$((PASSED + 1)); echo "ok   - $1"; }
fail() { FAILED=$((FAILED + 1)); echo "FAIL - $1"; }
skip() { SKIPPED=$((SKIPPED + 1)); echo "skip - $1"; }
# check NAME EXPECTED ACTUAL
check() {
    if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: expected [$2], got [$3]"; fi
}

# A fresh folder holding a copy of the program; prints its path.
new_install() {
    local dir
    dir=$(mktemp -d "$WORK/install.XXXX")
    cp "$VERLOOM_BIN" "$dir/verloom"
    echo "$dir"
}

# The bytes of a file as printable escapes (od), or "absent".
bytes_of() {
    if [ -f "$1" ]; then od -An -c "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; else echo absent; fi
}

# start_app DIR: starts DIR/verloom; sets APP_PID and WIN (the window id) once it is mapped.
start_app() {
    "$1/verloom" >"$1/stdout" 2>"$1/stderr" &
    await_window $!
}

# start_as ACCOUNT COMMAND...: starts COMMAND as ACCOUNT, with its groups and a runtime
# folder of its own; sets APP_PID and WIN like start_app.
start_as() {
    local who=$1 runtime
    shift
    runtime=$(mktemp -d "$WORK/runtime.XXXX")
    chown "$who" "$runtime" && chmod 700 "$runtime"
    setpriv --reuid="$who" --regid="$who" --init-groups env XDG_RUNTIME_DIR="$runtime" "$@" >/dev/null 2>&1 &
    await_window $!
}

# await_window PID [unfocused]: sets APP_PID to PID and WIN to its window once mapped
# (empty if none within 10 s), and gives that window the keyboard unless told not to.
await_window() {
    APP_PID=$1
    started "$APP_PID"
    WIN=$(timeout 10 xdotool search --all --sync --onlyvisible --pid "$APP_PID" --name '^Verloom$' | head -n 1)
    [ -n "$WIN" ] && [ "${2:-}" != unfocused ] && xdotool windowfocus --sync "$WIN" 2>/dev/null
    return 0
}

# await_other_window PID WINDOW: prints the id of a visible window "Verloom" of PID other
# than WINDOW (a message beside it) once one is mapped, or nothing after 10 s.
# xdotool search --sync would return at once: WINDOW itself already matches.
await_other_window() {
    local tries=0 found
    while [ "$tries" -lt 100 ]; do
        found=$(xdotool search --all --onlyvisible --pid "$1" --name '^Verloom$' 2>/dev/null | grep -v "^$2\$" | head -n 1)
        [ -n "$found" ] && echo "$found" && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
}

# wait_app [SECONDS]: waits for the program to end; sets APP_STATUS ("timeout" if it did not).
wait_app() {
    local limit=${1:-15} waited=0
    while kill -0 "$APP_PID" 2>/dev/null && [ "$waited" -lt $((limit * 10)) ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$APP_PID" 2>/dev/null; then
        kill -KILL "$APP_PID"
        wait "$APP_PID" 2>/dev/null
        APP_STATUS=timeout
    else
        wait "$APP_PID"
        APP_STATUS=$?
    fi
}

# await_bytes FILE BYTES: waits (up to 10 s) until FILE holds BYTES (as bytes_of prints them).
await_bytes() {
    for _ in $(seq 100); do
        [ "$(bytes_of "$1")" = "$2" ] && return 0
        sleep 0.1
    done
}
# await_gone WINDOW: waits (up to 10 s) until WINDOW is no longer mapped.
await_gone() {
    for _ in $(seq 100); do
        xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
        sleep 0.1
    done
}

# frame WIN: "X Y WIDTH HEIGHT" of the window with its manager's frame around it.
frame() {
    local x y w h l r t b
    read -r x y w h <<<"$(window_geometry "$1")"
    read -r l r t b <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)"
    echo $((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))
}

# Fails when the program wrote anything to its console.
check_quiet() {
    check "$1: nothing on the console" "" "$(cat "$2/stdout" "$2/stderr")"
}

# check_within NAME LOW HIGH VALUE: LOW <= VALUE < HIGH (whole numbers)
check_within() {
    if [ "$4" -ge "$2" ] && [ "$4" -lt "$3" ]; then pass "$1 ($4)"; else fail "$1: $4 not in [$2, $3)"; fi
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# finish: the tally; the exit status 1 where a check failed, else 77 (CTest's skip) where
# one was skipped: a test that could not run all its rows has not passed.
finish() {
    echo "$PASSED passed, $FAILED failed, $SKIPPED skipped"
    [ "$FAILED" -eq 0 ] || return 1
    [ "$SKIPPED" -eq 0 ] || return 77
}

# changes_the_machine WHAT: for a test that makes accounts, installs packages or mounts:
# outside a throwaway root (scripts/stage-debian makes one) it is skipped, saying so.
changes_the_machine() {
    [ -e "$THROWAWAY_MARK" ] && return 0
    skip "$1 changes the machine: it runs in a throwaway root only (scripts/stage-debian N)"
    finish
    exit
}
