#!/usr/bin/env bash
# What a blind operator hears: the real Orca screen reader on a private D-Bus session and
# AT-SPI bus, its speech read from its debug log, the program driven with key presses.
VERLOOM_BIN=$1
# On a private session bus of its own, entered before the harness makes its work folder
# (which it removes when this shell ends).
if [ -z "${VERLOOM_PRIVATE_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    VERLOOM_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
. "$(dirname "$0")/../harness.sh"
if [ -z "${VERLOOM_PRIVATE_BUS:-}" ] || ! command -v orca >/dev/null; then
    skip "Orca: dbus-run-session or orca is not installed"
    finish
    exit
fi
start_x
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
started $!
export HOME=$WORK/home
mkdir -p "$HOME"
SPOKEN=$WORK/orca.log
# Orca writes its debug log through a buffer, except to a terminal: it gets one of its
# own (script), which passes each line on to the log as it comes.
script --quiet --flush --command "orca --replace --debug-file=/dev/tty --user-prefs='$WORK/orca-prefs'" \
    "$SPOKEN" </dev/null >/dev/null 2>&1 &
started $!

# What Orca has said since line MARK of its log, one utterance a line.
# (An utterance of several lines counts by its first.)
said_since() { tail -n +"$(($1 + 1))" "$SPOKEN" 2>/dev/null | sed -n "s/.*SPEECH OUTPUT: '\\([^']*\\).*/\\1/p"; }
mark() { wc -l <"$SPOKEN" 2>/dev/null || echo 0; }
# hear NAME MARK PATTERN...: something matching each PATTERN (grep -E) is said after MARK,
# within 30 s. (Orca's wording moves between releases: "OK push button." in Orca 43,
# "OK button." in Debian 13's.)
hear() {
    local name=$1 since=$2 text tries
    shift 2
    for text in "$@"; do
        tries=0
        until said_since "$since" | grep -q -E -- "$text" || [ "$tries" -ge 300 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        check "$name: Orca says /$text/" yes "$(said_since "$since" | grep -q -E -- "$text" && echo yes ||
            { echo no, it said:; said_since "$since"; } | tr '\n' '|')"
    done
}
hear "Orca started" 0 "^Screen reader on"

# The stored card: heard at the start, found by Tab, then confirmed.
dir=$(new_install)
printf 'EXACQ\r\n' >"$dir/cardtype.txt"
since=$(mark)
# Started as from a launcher: the window takes the keyboard itself.
"$dir/verloom" >"$dir/stdout" 2>"$dir/stderr" &
await_window $! unfocused
EXACQ='Exacq A/D Cards \(CM2110 / CM2210 / CM2220\)'
# (Orca 43 also reads the window's description, "Choose the DAQ card family of this
# machine. Selected: ..."; Debian 13's reads OK's alone.)
hear "start" "$since" "^Verloom frame" "^OK (push )?button" "^Selected: $EXACQ"
since=$(mark)
xdotool key Tab
hear "Tab" "$since" "Ostrel DAQ Cards :" "$EXACQ" "selected radio button" "^2 of 3"
# The arrows move through the group: each option with its place, the group not again.
since=$(mark)
xdotool key Down
hear "Down" "$since" "NI - M Series Cards \(PCI-6220 / PCI-6250\)" "^3 of 3"
xdotool key Up
hear "Up" "$since" "$EXACQ" "^2 of 3"
check "arrows: the group's caption is not read again" "" "$(said_since "$since" | grep -F 'Ostrel DAQ Cards')"
xdotool key Tab
hear "Tab back" "$since" "^Selected: $EXACQ"
sleep 0.5
since=$(mark)
xdotool key space
hear "Space on OK" "$since" "^Configuring DAQ Card \.\.\." "Storing $EXACQ" "^$EXACQ configured"
check "Space on OK: with a percentage" yes \
    "$(said_since "$since" | grep -q -E '^Configuring DAQ Card \.\.\. [0-9]+ percent\.' && echo yes)"
check "Space on OK: the options are not read again" "" \
    "$(said_since "$since" | grep -F -e 'radio button' -e 'Ostrel DAQ Cards')"
check_within "Space on OK: progress no more often than every tenth" 1 12 \
    "$(said_since "$since" | grep -c 'percent\.$')"
wait_app
check "confirmed: exit status" 0 "$APP_STATUS"
# The end is heard while the program runs: Orca spoke it before it saw the program go.
spoke=$(tail -n +"$((since + 1))" "$SPOKEN" | grep -n -E "SPEECH OUTPUT: '$EXACQ configured" | head -n 1 | cut -d: -f1)
gone=$(tail -n +"$((since + 1))" "$SPOKEN" | grep -n 'children-changed:remove for \[desktop frame' | head -n 1 | cut -d: -f1)
check "the end heard before the program ended" yes \
    "$([ -n "$spoke" ] && [ -n "$gone" ] && [ "$spoke" -lt "$gone" ] && echo yes || echo "no: said at line ${spoke:-never}, gone at ${gone:-never}")"
check "after the end: nothing more of the display" "" \
    "$(said_since "$since" | sed -n "/^$EXACQ configured/,\$p" | tail -n +2 | grep -E 'percent|progress bar')"

# In German: the same moments in the operator's language. (Orca's own words, such as the
# roles, stay in Orca's language.)
dir=$(new_install)
printf 'EXACQ\r\n' >"$dir/cardtype.txt"
since=$(mark)
LANG=de_DE.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES= "$dir/verloom" >"$dir/stdout" 2>"$dir/stderr" &
await_window $! unfocused
german=$since
EXACQ_DE='Exacq-A/D-Karten \(CM2110 / CM2210 / CM2220\)'
hear "German: start" "$since" "^Verloom frame" "^OK (push )?button" "^Ausgewählt: $EXACQ_DE"
since=$(mark)
xdotool key Tab
hear "German: Tab" "$since" "Ostrel-DAQ-Karten:" "$EXACQ_DE" "^2 von 3"
since=$(mark)
xdotool key Down
hear "German: Down" "$since" "NI - Karten der M-Serie \(PCI-6220 / PCI-6250\)" "^3 von 3"
xdotool key Up
hear "German: Up" "$since" "^2 von 3"
xdotool key Tab
sleep 0.5
since=$(mark)
xdotool key space
hear "German: Space on OK" "$since" "^DAQ-Karte wird konfiguriert" "Wird gespeichert: $EXACQ_DE" \
    "^$EXACQ_DE konfiguriert"
wait_app
check "German: stored" "0 E X A C Q \r \n" "$APP_STATUS $(bytes_of "$dir/cardtype.txt")"
echo "     heard in German:"
said_since "$german" | sed 's/^/       /'

# A save that fails: a warning, the plain words first, the path after, the reason last.
dir=$(new_install)
mkdir "$dir/cardtype.txt"
"$dir/verloom" >"$dir/stdout" 2>"$dir/stderr" &
await_window $! unfocused
sleep 0.5
since=$(mark)
xdotool key space
hear "failed save" "$since" "^alert Warning" \
    "^The card type was not saved\. Try again, or ask the administrator\. File: .*/cardtype\.txt\. Reason: Is a directory\.?$"
finish
