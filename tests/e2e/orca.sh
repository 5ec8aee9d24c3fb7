#!/usr/bin/env bash
# What a blind operator hears: the real Orca screen reader on a private D-Bus session and
# AT-SPI bus, speaking through speech-dispatcher to a voice that takes as long as a person
# speaking (paced-voice.sh), the program driven with key presses. What counts is what the
# voice says and when, not what Orca sends: Orca sends in a moment what takes seconds to
# say, and cuts it short when something new comes.
VERLOOM_BIN=$1 PART=$2 # PART: choose or language_failure_close, below
# In a process namespace of its own where one can be had: Orca will not start beside
# another Orca of the same user anywhere on the machine (a developer's own screen reader),
# and this one then sees none and ends none.
if [ -z "${VERLOOM_PRIVATE_PIDS:-}" ]; then
    export VERLOOM_PRIVATE_PIDS=1
    for flags in "--pid --fork --mount-proc" "--user --map-root-user --pid --fork --mount-proc"; do
        # shellcheck disable=SC2086
        unshare $flags true 2>/dev/null && exec unshare $flags bash "$0" "$@"
    done
fi
# On a private session bus of its own, entered before the harness makes its work folder
# (which it removes when this shell ends).
. "$(dirname "$0")/private-bus.sh"
. "$(dirname "$0")/../harness.sh"
if [ -z "${VERLOOM_PRIVATE_BUS:-}" ] || ! command -v orca >/dev/null ||
    ! command -v speech-dispatcher >/dev/null; then
    skip "Orca: dbus-run-session, orca or speech-dispatcher is not installed"
    finish
    exit
fi
if pgrep -u "$(id -u)" -x orca >/dev/null; then
    skip "Orca: another Orca of this user runs, and no process namespace could be had"
    finish
    exit
fi
ORCA_RELEASE=$(orca --version 2>/dev/null | grep -o '[0-9][0-9]*' | head -n 1)
start_x
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
started $!
export HOME=$WORK/home

# speech-dispatcher as the system sets it up (its punctuation and symbol tables), speaking
# through the paced voice only, into the log HEARD. Orca starts it; its socket and PID
# file are in this test's runtime folder.
HEARD=$WORK/heard.log
: >"$HEARD"
mkdir -p "$HOME/.config/speech-dispatcher/modules"
{
    grep -E '^(Symbols|DefaultPunctuationMode|DefaultRate)' /etc/speech-dispatcher/speechd.conf
    echo 'AudioOutputMethod "alsa"'
    echo 'AudioALSADevice "null"'
    echo 'AddModule "paced" "sd_generic" "paced.conf"'
    echo 'DefaultModule paced'
} >"$HOME/.config/speech-dispatcher/speechd.conf"
cat >"$HOME/.config/speech-dispatcher/modules/paced.conf" <<CONF
GenericExecuteSynth "PACED_LOG='$HEARD' exec '$(cd "$(dirname "$0")" && pwd)/paced-voice.sh' \'\$DATA\'"
GenericMaxChunkLength 100000
GenericDelimiters "~"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "de" "de" "utf-8"
AddVoice "en" "MALE1" "en"
AddVoice "de" "MALE1" "de"
CONF
speechd_pid=$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid
at_exit "[ -f '$speechd_pid' ] && grep -q speech-dispatcher /proc/\$(cat '$speechd_pid')/cmdline 2>/dev/null && kill \$(cat '$speechd_pid')"

# mark: where the voice's log stands now.
mark() { wc -l <"$HEARD"; }
# heard_since MARK: what the voice said since MARK, one utterance a line; one cut short
# before its end ends in " [cut]".
heard_since() {
    tail -n +"$(($1 + 1))" "$HEARD" | awk '
        $1 == "said" { n++; id[n] = $2; $1 = $2 = $3 = $4 = ""; text[n] = substr($0, 5) }
        $1 == "done" { done[$2] = 1 }
        END { for (i = 1; i <= n; i++) print text[i] (done[id[i]] ? "" : " [cut]") }'
}
# tenths_since MARK: tenths of a second from the first word said since MARK to the end of
# the last one heard: where it was said to its end, or cut short by the next.
tenths_since() {
    tail -n +"$(($1 + 1))" "$HEARD" | awk '
        $1 == "said" { n++; id[n] = $2; at[n] = $3 }
        $1 == "done" { done[$2] = $3 }
        END {
            last = at[1]
            for (i = 1; i <= n; i++) {
                end = (id[i] in done) ? done[id[i]] : (i < n ? at[i + 1] : at[i])
                if (end > last) last = end
            }
            printf "%d", n ? (last - at[1]) * 10 + 0.5 : 0
        }'
}
# await_speech MARK SECONDS: waits up to SECONDS for speech after MARK, then until the
# voice has said all it was given and nothing new has come for 1.5 s (at most 60 s).
await_speech() {
    local tries=0
    while [ "$(mark)" -le "$1" ] && [ "$tries" -lt $(($2 * 10)) ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    tries=0
    while [ "$tries" -lt 600 ]; do
        awk -v now="$(date +%s.%N)" '$1 == "said" { end = $3 + $4 } END { exit !(end + 1.5 < now) }' \
            "$HEARD" && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
}
# transcript NAME MARK: prints what was heard since MARK, and how long it took to say.
transcript() {
    local tenths
    tenths=$(tenths_since "$2")
    echo "     $1, heard in $((tenths / 10)).$((tenths % 10)) s:"
    heard_since "$2" | sed 's/^/       "/; s/$/"/'
}
# press NAME SECONDS KEY...: presses the keys, then waits for what they make heard.
press() {
    local name=$1 wait=$2
    shift 2
    since=$(mark)
    xdotool key --delay 150 "$@"
    await_speech "$since" "$wait"
    transcript "$name" "$since"
}
# heard NAME PATTERN...: since $since, one utterance matching each PATTERN (grep -E), in
# this order, each said to its end.
heard() {
    local name=$1 said
    shift
    said=$(heard_since "$since")
    check "$name: heard in order: $*" yes "$(printf '%s\n' "$said" | PATTERNS="$(printf '%s\n' "$@")" awk '
        BEGIN { n = split(ENVIRON["PATTERNS"], p, "\n"); i = 1 }
        i <= n && $0 ~ p[i] && $0 !~ /\[cut\]$/ { i++ }
        END { print (i > n) ? "yes" : "no" }')"
}
# never NAME PATTERN: nothing since $since matches PATTERN.
never() { check "$1" "" "$(heard_since "$since" | grep -E -- "$2")"; }
# once NAME PATTERN: exactly one utterance since $since matches PATTERN.
once() { check "$1" 1 "$(heard_since "$since" | grep -c -E -- "$2")"; }
# within_seconds NAME SECONDS: what was heard since $since took at most SECONDS to say.
within_seconds() {
    local tenths
    tenths=$(tenths_since "$since")
    check_within "$1: said within $2 s (tenths)" 1 $(($2 * 10 + 1)) "$tenths"
}
# heard_by_seconds NAME PATTERN SECONDS: since $since, the first utterance matching PATTERN
# (grep -E) ended at most SECONDS after the first word, whatever came after it.
heard_by_seconds() {
    local tenths
    tenths=$(tail -n +"$((since + 1))" "$HEARD" | PATTERN="$2" awk '
        $1 == "said" { n++; id[n] = $2; at[n] = $3; $1 = $2 = $3 = $4 = ""; text[n] = substr($0, 5) }
        $1 == "done" { done[$2] = $3 }
        END {
            for (i = 1; i <= n; i++)
                if (text[i] ~ ENVIRON["PATTERN"]) {
                    end = (id[i] in done) ? done[id[i]] : (i < n ? at[i + 1] : at[i])
                    printf "%d", (end - at[1]) * 10 + 0.5
                    exit
                }
            printf "none"
        }')
    check_within "$1: heard within $3 s (tenths)" 1 $(($3 * 10 + 1)) "$tenths"
}
# Words of ours that would be heard as punctuation or roles: the screen reader speaks
# ":" as "colon", "..." as "dot dot dot", and a label's role as "label".
never_noise() { never "$1: no colon, dots or role word of ours" '(colon|dot dot dot|label)'; }

SPOKEN=$WORK/orca.log
# Orca writes its debug log through a buffer, except to a terminal: it gets one of its
# own (script), which passes each line on to the log as it comes. (What it sent, to look
# into a failure; what counts is what the voice said.)
script --quiet --flush --command "orca --debug-file=/dev/tty --user-prefs='$WORK/orca-prefs'" \
    "$SPOKEN" </dev/null >/dev/null 2>&1 &
started $!
since=0
await_speech 0 30
heard "Orca started" "^Screen reader on"

# The cards as the voice says them: Orca 43 at its default punctuation level speaks their
# "/", "(" and "-" as words, Debian 13's leaves them to the voice.
EXACQ='Exacq A.*CM2110.*CM2210.*CM2220'
NI_M='NI.*M Series Cards.*PCI.*6220.*PCI.*6250'
NI_E='NI.*E Series Card.*PCI.*6034E'
OK='^OK (push )?button'

# start_program NAME [TOKEN]: starts a copy of the program with TOKEN stored (none without
# it), as from a launcher, and waits until what it makes heard is said.
start_program() {
    dir=$(new_install)
    [ -n "${2:-}" ] && printf '%s\r\n' "$2" >"$dir/cardtype.txt"
    since=$(mark)
    "$dir/verloom" >"$dir/stdout" 2>"$dir/stderr" &
    await_window $! unfocused
    await_speech "$since" 15
    transcript "$1" "$since"
}

# The rows in two parts, each its own test with its own Orca, X server and buses, run side
# by side: the voice speaks as long as a person does, and most of the test is listening.
# choose: the start, the options and OK, in English.
choose() {
    # The start: what OK stores and what for, once, after the window and the focused OK.
    start_program "start, Exacq stored" EXACQ
    heard "start, Exacq stored" "^Verloom frame" "$OK" "^Stores $EXACQ.* as the DAQ card family of this machine\.$"
    once "start, Exacq stored: the card named once" "$EXACQ"
    never_noise "start, Exacq stored"
    within_seconds "start, Exacq stored" 17
    end_child "$APP_PID"
    start_program "start, none stored" ""
    heard "start, none stored" "^Verloom frame" "$OK" "^Stores $NI_M.* as the DAQ card family of this machine\.$"
    once "start, none stored: the card named once" "$NI_M"
    within_seconds "start, none stored" 17

    # The options: the group named on entering it, each option with its place; the arrows go
    # round them; where-am-I names the group.
    press "Tab" 4 Tab
    heard "Tab" "Ostrel DAQ Cards( form| panel)?\.?$" "$NI_M" "^3 of 3"
    never_noise "Tab"
    press "Down on the last option" 4 Down
    heard "Down on the last option" "$NI_E" "^1 of 3"
    # (Debian 13's Orca reads the group's caption again on every arrow key: it finds the
    # group the same way for where-am-I and for a new option, and tells the two apart only by
    # a member-of relation, which Qt does not give.)
    [ "${ORCA_RELEASE:-0}" -lt 44 ] && never "Down: the group's caption is not read again" 'Ostrel DAQ Cards'
    press "Up on the first option" 4 Up
    heard "Up on the first option" "$NI_M" "^3 of 3"
    press "Up" 4 Up
    heard "Up" "$EXACQ" "^2 of 3"
    # Keypad Enter is where-am-I in Orca's desktop layout: it never reaches the program.
    press "where-am-I" 4 KP_Enter
    heard "where-am-I" "Ostrel DAQ Cards" "$EXACQ"
    press "Tab back to OK" 4 Tab
    heard "Tab back to OK" "$OK" "^Stores $EXACQ.* as the DAQ card family of this machine\.$"

    # After OK: that the card is stored and configured, then that it was, in this order and
    # nothing more, heard to the end whether or not the window is gone by then.
    press "Space on OK" 4 space
    wait_app
    check "Space on OK: stored" "0 E X A C Q \r \n" "$APP_STATUS $(bytes_of "$dir/cardtype.txt")"
    await_speech "$since" 0
    transcript "Space on OK, to the end" "$since"
    heard "Space on OK" "^Storing and configuring $EXACQ" "^DAQ card configured\.$"
    once "Space on OK: the card named once" "$EXACQ"
    never "Space on OK: no percentage" 'percent|[0-9] ?%'
    never "Space on OK: the options and OK are not read again" 'radio button|Ostrel DAQ Cards|Stores'
    never_noise "Space on OK"
}

# language_failure_close: the same moments in German, a save that fails, and a close.
language_failure_close() {
    # In German: the same moments in the operator's language (Orca's own words, such as the
    # roles and the names it gives the hyphens of German compounds, stay in Orca's language).
    EXACQ_DE='Exacq.*A.*D.*Karten.*CM2110.*CM2210.*CM2220'
    dir=$(new_install)
    printf 'EXACQ\r\n' >"$dir/cardtype.txt"
    since=$(mark)
    LANG=de_DE.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES= "$dir/verloom" >"$dir/stdout" 2>"$dir/stderr" &
    await_window $! unfocused
    await_speech "$since" 15
    transcript "German: start" "$since"
    heard "German: start" "^Verloom frame" "$OK" "^Speichert $EXACQ_DE.* als DAQ.*Kartenfamilie dieses Rechners\.$"
    never_noise "German: start"
    press "German: Tab" 4 Tab
    heard "German: Tab" "Ostrel.*DAQ.*Karten" "$EXACQ_DE" "^2 von 3"
    press "German: Tab back to OK" 4 Tab
    press "German: Space on OK" 4 space
    wait_app
    check "German: stored" "0 E X A C Q \r \n" "$APP_STATUS $(bytes_of "$dir/cardtype.txt")"
    await_speech "$since" 0
    transcript "German: Space on OK, to the end" "$since"
    heard "German: Space on OK" "^Speichern und Konfigurieren von $EXACQ_DE" "^Die DAQ.*Karte ist konfiguriert\.$"
    never_noise "German: Space on OK"

    # A save that fails: the plain reason and what to do, then the button; only then, for
    # the administrator, the path and the system's words (OK's description), which
    # where-am-I reads again.
    start_program "start, a folder in the file's place" ""
    rmdir "$dir/cardtype.txt" 2>/dev/null
    mkdir "$dir/cardtype.txt"
    press "failed save" 4 space
    heard "failed save" "Warning" \
        "^The card type was not saved\. Something that is not a file stands in the card type file's place\. Ask the administrator\.$" \
        "$OK" "^The file is .*cardtype.*\. The system says "
    once "failed save: the path once" 'cardtype'
    never "failed save: no try again where it cannot help" '[Tt]ry again'
    never_noise "failed save"
    heard_by_seconds "failed save: the button, before the path" "$OK" 12
    press "where-am-I on the message" 4 KP_Enter
    heard "where-am-I on the message" "The file is .*cardtype.*\. The system says "
    once "where-am-I on the message: the path once" 'cardtype'
    # Dismissed: back at OK, without the start again.
    press "message dismissed" 4 space
    heard "message dismissed" "$OK"
    never "message dismissed: OK's card is not read again" 'Stores'
    within_seconds "message dismissed" 4
    end_child "$APP_PID"

    # Closed with Alt+F4 under a window manager: that nothing was stored, heard to the end.
    setsid -w openbox --sm-disable >/dev/null 2>&1 &
    started $!
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
    start_program "start under openbox" EXACQ
    press "Alt+F4" 4 alt+F4
    wait_app
    await_speech "$since" 0
    transcript "Alt+F4, to the end" "$since"
    heard "Alt+F4" "^Nothing was stored\.$"
    once "Alt+F4: said once" "^Nothing was stored"
    never "Alt+F4: OK and its card are not read again" 'Stores|button'
    check "Alt+F4: nothing stored" "1 E X A C Q \r \n" "$APP_STATUS $(bytes_of "$dir/cardtype.txt")"
}

case $PART in
choose | language_failure_close) "$PART" ;;
*) fail "no such part: $PART" ;;
esac
finish
