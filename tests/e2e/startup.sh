#!/usr/bin/env bash
# Start-up and closing of the real program on a real X server.
VERLOOM_BIN=$1 XPROBE=$2
. "$(dirname "$0")/../harness.sh"
start_x

# The window as an operator and the window manager see it.
dir=$(new_install)
start_app "$dir"
if [ -z "$WIN" ]; then
    fail "the window maps"
else
    pass "the window maps"
    check "title" 'WM_NAME(STRING) = "Verloom"' "$(xprop -id "$WIN" WM_NAME)"
    check "outer corner at 6000, 4000 twips" "400 267" "$(window_geometry "$WIN" | cut -d' ' -f1,2)"
    # Motif hints: word 2 holds the functions; 8 = minimize, 16 = maximize, 32 = close.
    functions=$(xprop -id "$WIN" _MOTIF_WM_HINTS | awk -F'[=,]' '{print $3}')
    check "no minimize or maximize, a close box" "32" "$(((functions & 56)))"
    icons=$(xprop -id "$WIN" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort | tr '\n' ' ')
    check "icon sizes" "Icon (16 x 16) Icon (32 x 32) " "$icons"
fi
size1=$(window_geometry "$WIN" | cut -d' ' -f3,4)
"$XPROBE" close "$WIN"
wait_app

# Dense screens: the window keeps its place in inches and grows with the scale factor;
# at 2 it no longer fits across the 1280 pixels there, and moves left just enough (once
# it is clear that nothing frames it: until then it keeps room for a frame).
for factor in 1.5 2; do
    dir=$(new_install)
    QT_SCALE_FACTOR=$factor start_app "$dir"
    read -r x y w h <<<"$(window_geometry "$WIN")"
    near() { awk -v a="$1" -v b="$2" 'BEGIN {d = a - b; print (d <= 1.5 && d >= -1.5) ? "yes" : "no: " a " for " b}'; }
    check "scale $factor: corner x at 6000 twips, or flush with the right edge" yes \
        "$(near "$x" "$(awk -v f="$factor" -v w="$w" 'BEGIN {x = 400 * f; print (x + w > 1280) ? 1280 - w : x}')")"
    check "scale $factor: corner y at 4000 twips" yes "$(near "$y" "$(awk -v f="$factor" 'BEGIN {print 266.67 * f}')")"
    check "scale $factor: width scaled" yes "$(near "$w" "$(awk -v f="$factor" -v s="${size1% *}" 'BEGIN {print s * f}')")"
    check "scale $factor: height scaled" yes "$(near "$h" "$(awk -v f="$factor" -v s="${size1#* }" 'BEGIN {print s * f}')")"
    "$XPROBE" close "$WIN"
    wait_app
done

# Esc does nothing; a close request ends the program with status 1 and the file untouched.
for start in absent NI; do
    dir=$(new_install)
    [ "$start" = NI ] && printf 'NI\r\n' >"$dir/cardtype.txt"
    before=$(bytes_of "$dir/cardtype.txt")
    start_app "$dir"
    xdotool key Escape
    sleep 0.3 # that Esc changes nothing for this long is the check
    check "file $start: Esc leaves the window open" "yes" "$(kill -0 "$APP_PID" 2>/dev/null && echo yes)"
    "$XPROBE" close "$WIN"
    wait_app
    check "file $start: closing ends with status 1" 1 "$APP_STATUS"
    check "file $start: closing leaves the file" "$before" "$(bytes_of "$dir/cardtype.txt")"
    check_quiet "file $start" "$dir"
done

finish
