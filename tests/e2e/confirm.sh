#!/usr/bin/env bash
# OK on the real program with real key presses: what it stores, when it ends, and what
# the operator sees when the save fails.
VERLOOM_BIN=$1 XPROBE=$2
. "$(dirname "$0")/../harness.sh"
start_x

# run_keys DIR KEYS...: starts the program in DIR, presses KEYS, waits for the end.
run_keys() {
    local dir=$1
    shift
    start_app "$dir"
    xdotool key --delay 80 "$@"
    wait_app
}

# start file (printf format, or "absent") | keys | bytes afterwards (od -c)
while IFS='|' read -r start keys expected; do
    [ -z "$start" ] && continue
    dir=$(new_install)
    [ "$start" != absent ] && printf "$start" >"$dir/cardtype.txt"
    # shellcheck disable=SC2086
    run_keys "$dir" $keys
    check "[$start] $keys: exit status" 0 "$APP_STATUS"
    check "[$start] $keys: stored" "$expected" "$(bytes_of "$dir/cardtype.txt")"
    check_quiet "[$start] $keys" "$dir"
done <<'TABLE'
absent|space|M N I \r \n
NI\r\n|space|N I \r \n
EXACQ\r\n|space|E X A C Q \r \n
MNI|space|M N I \r \n
ni\r\n|space|M N I \r \n
EXACQ\r\nNI\r\n|space|E X A C Q \r \n
NI\r\n|alt+o|N I \r \n
NI\r\n|Tab Down alt+o|E X A C Q \r \n
MNI\r\n|Tab Up Up Tab space|N I \r \n
TABLE

# The next start shows the stored kind: pick EXACQ, then confirm the preselection.
dir=$(new_install)
run_keys "$dir" Tab Up alt+o
run_keys "$dir" space
check "the next start preselects the stored kind" "E X A C Q \r \n" "$(bytes_of "$dir/cardtype.txt")"

# From OK to the end takes a little over two seconds (wide bounds: the machine is shared).
dir=$(new_install)
start_app "$dir"
started=$(date +%s%N)
xdotool key space
wait_app
took=$((($(date +%s%N) - started) / 1000000))
echo "     OK to end: $took ms"
check "OK to end within 2.0 to 6 s" yes "$([ "$took" -ge 2000 ] && [ "$took" -lt 6000 ] && echo yes)"

# A close request during the display hides the window at once; the program still ends
# on time with status 0 and the chosen kind stored.
dir=$(new_install)
printf 'NI\r\n' >"$dir/cardtype.txt"
start_app "$dir"
started=$(date +%s%N)
xdotool key --delay 80 Tab Down alt+o
# The display runs once the choice is stored.
await_bytes "$dir/cardtype.txt" "E X A C Q \r \n"
"$XPROBE" close "$WIN"
# Until one of the two comes: the window leaves the screen, or the program ends. The first
# must come first, however long either takes on a busy machine.
while kill -0 "$APP_PID" 2>/dev/null && xwininfo -id "$WIN" 2>/dev/null | grep -q IsViewable; do sleep 0.05; done
check "closing during the display unmaps the window, while the program still runs" "IsUnMapped, running" \
    "$(xwininfo -id "$WIN" 2>/dev/null | awk '/Map State/ {print $3}'), $(kill -0 "$APP_PID" 2>/dev/null && echo running || echo ended)"
wait_app
took=$((($(date +%s%N) - started) / 1000000))
check "closed during the display: exit status" 0 "$APP_STATUS"
check "closed during the display: ends on time" yes "$([ "$took" -ge 2000 ] && [ "$took" -lt 6000 ] && echo yes)"
check "closed during the display: stored" "E X A C Q \r \n" "$(bytes_of "$dir/cardtype.txt")"
check_quiet "closed during the display" "$dir"

# A save that fails: the operator is told, nothing runs, the window stays.
dir=$(new_install)
mkdir "$dir/cardtype.txt"
start_app "$dir"
xdotool key space
message=$(await_other_window "$APP_PID" "$WIN")
check "a failed save shows a message" yes "$([ -n "$message" ] && echo yes)"
if [ -n "$message" ] && [ -n "${VERLOOM_SHOTS:-}" ]; then
    sleep 0.3 # painted, for the picture
    import -window root "$VERLOOM_SHOTS/failed-save.png"
fi
xdotool windowfocus --sync "$message" 2>/dev/null
xdotool key Return
await_gone "$message"
check "the message goes with Return, the window stays" "yes" \
    "$(kill -0 "$APP_PID" 2>/dev/null && xwininfo -id "$WIN" | grep -q IsViewable && echo yes)"
# The window has the keyboard back, also with no window manager to hand it over: Space
# presses OK again (and the save fails again).
xdotool key space
again=$(await_other_window "$APP_PID" "$WIN")
check "after the message, the keyboard is the window's again" yes "$([ -n "$again" ] && echo yes)"
[ -n "$again" ] && xdotool windowfocus --sync "$again" 2>/dev/null && xdotool key Return && await_gone "$again"
"$XPROBE" close "$WIN"
wait_app
check "closed after the failure: exit status" 1 "$APP_STATUS"
check "the directory in the file's place is left" yes "$([ -d "$dir/cardtype.txt" ] && echo yes)"

finish
