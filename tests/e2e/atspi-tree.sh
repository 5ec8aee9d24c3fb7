#!/usr/bin/env bash
# The window's controls as a screen reader reads them, over AT-SPI on a private bus.
VERLOOM_BIN=$1
# On a private session bus of its own, entered before the harness makes its work folder
# (which it removes when this shell ends).
. "$(dirname "$0")/private-bus.sh"
. "$(dirname "$0")/../harness.sh"
if [ -z "${VERLOOM_PRIVATE_BUS:-}" ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    skip "screen reader: dbus-run-session or pyatspi is not installed"
    finish
    exit
fi
start_x
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
started $! # with the accessibility bus it starts
READ="timeout 30 /usr/bin/python3 $(dirname "$0")/atspi-tree.py"

dir=$(new_install)
printf 'EXACQ\r\n' >"$dir/cardtype.txt"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_app "$dir"
expected='application|verloom|showing
  frame|Verloom|showing
    push button|OK|focused,showing
    panel|Ostrel DAQ Cards|showing
      radio button|NI - E Series Card (PCI-6034E)|showing
      radio button|Exacq A/D Cards (CM2110 / CM2210 / CM2220)|checked,showing
      radio button|NI - M Series Cards (PCI-6220 / PCI-6250)|showing
    progress bar|Configuring DAQ Card ...| value=0
    label|Configuring DAQ Card ...|
    label|Label1|'
# read_until PATTERN...: the tree, read again (up to 10 s) until each PATTERN (grep -E)
# matches a line: the program's tree reaches the bus a moment after its window is mapped.
read_until() {
    local tree pattern
    for _ in $(seq 20); do
        tree=$($READ 2>/dev/null)
        for pattern in "$@"; do echo "$tree" | grep -q -E -- "$pattern" || continue 2; done
        break
    done
    echo "$tree"
}
check "the window as a screen reader reads it" "$expected" "$(read_until 'push button\|OK\|focused,showing' '^    label\|Label1\|')"

# During the display: OK gone, the bar and its labels there, the bar's value moving.
xdotool key space
during=$(read_until 'progress bar\|Configuring DAQ Card \.\.\.\|showing value=[1-9]' 'filler\|Storing.*\|focused,showing')
check "during the display, OK is not shown" "    push button|OK|" "$(echo "$during" | grep 'push button')"
check "during the display, the bar is shown, named, with a value" yes \
    "$(echo "$during" | awk -F'value=' '/progress bar\|Configuring DAQ Card \.\.\.\|showing/ && $2 > 0 && $2 <= 100 {print "yes"}')"
# The keyboard is on the display's words, which a screen reader reads as it gets there.
check "during the display, the focus is on its words" "    filler|Storing and configuring Exacq A/D Cards (CM2110 / CM2210 / CM2220)|focused,showing" \
    "$(echo "$during" | grep 'filler|Storing')"
check "during the display, the percent label is read" yes \
    "$(echo "$during" | grep -q -E 'label\|[0-9]+  %  completed\|showing' && echo yes)"
# The hidden OK offers a screen reader no press (it is disabled too); where it offers one,
# the press goes through and starts nothing again. Either way the bar runs on.
read -r offered pressed before after <<<"$($READ press)"
check "the hidden OK: no press offered, or one that does not restart the display (actions, press)" yes \
    "$(awk -v n="$offered" -v p="$pressed" -v a="$before" -v b="$after" 'BEGIN {
        ok = (n == 0 || p == "pressed") && a > 0 && b >= a
        print ok ? "yes" : "no: " n " actions, " p ", the bar at " a " then " b }')"
wait_app
check "ends with status 0" 0 "$APP_STATUS"

finish
