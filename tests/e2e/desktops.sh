#!/usr/bin/env bash
# The real program on the desktops operators use: no window manager (a kiosk session),
# openbox and icewm, on a 1280x1024 and a 1024x768 screen at scale 1 and 2; and a Wayland
# session (weston) with Xwayland. Nothing gives the window the keyboard or moves the
# pointer over it but the program itself.
VERLOOM_BIN=$1
. "$(dirname "$0")/../lib.sh"

# start_desktop NAME SIZE: a fresh X server of SIZE with the window manager NAME ("none"
# for none), ready once the manager has announced itself.
DESKTOP_PIDS=()
start_desktop() {
    local dir
    dir=$(mktemp -d "$WORK/x.XXXX")
    start_xvfb "$dir" "$2x24"
    DESKTOP_PIDS=("$XVFB_PID")
    xdotool mousemove 0 0
    [ "$1" = none ] && return 0
    case $1 in
    openbox) openbox --sm-disable >/dev/null 2>&1 & ;;
    icewm) icewm >/dev/null 2>&1 & ;;
    esac
    DESKTOP_PIDS+=("$!")
    started "$!"
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
    sleep 0.5
}
stop_desktop() {
    local pid
    for pid in "${DESKTOP_PIDS[@]}"; do end_child "$pid"; done
    XVFB_PID=
}

# frame WIN: "X Y WIDTH HEIGHT" of the window with its manager's frame around it.
frame() {
    local x y w h l r t b
    read -r x y w h <<<"$(window_geometry "$1")"
    read -r l r t b <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)"
    echo $((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))
}

# run KEYS...: a fresh program folder, started without any help to the keyboard; presses
# KEYS and waits for the end. Sets DIR.
run() {
    DIR=$(new_install)
    "$DIR/verloom" >/dev/null 2>&1 &
    await_window $! unfocused
    sleep 0.3
    xdotool key --delay 80 "$@"
    wait_app
}

# The table: each desktop, each check.
for desktop in none openbox icewm; do
    if [ "$desktop" != none ] && ! command -v "$desktop" >/dev/null; then
        skip "$desktop: not installed"
        continue
    fi
    start_desktop "$desktop" 1280x1024
    for keys in space Return KP_Enter "Tab Up alt+o"; do
        expected="M N I \r \n"
        [ "$keys" = "Tab Up alt+o" ] && expected="E X A C Q \r \n"
        run $keys
        check "$desktop: [$keys] at once: stored" "0 $expected" "$APP_STATUS $(bytes_of "$DIR/cardtype.txt")"
    done

    dir=$(new_install)
    "$dir/verloom" >/dev/null 2>&1 &
    await_window $! unfocused
    sleep 0.3
    check "$desktop: the frame's corner at 6000, 4000 twips" "400 267" "$(frame "$WIN" | cut -d' ' -f1,2)"
    if [ "$desktop" != none ]; then
        before=$(frame "$WIN")
        wmctrl -i -r "$WIN" -b add,maximized_vert,maximized_horz
        sleep 1
        check "$desktop: a maximize request undone" "$before" "$(frame "$WIN")"
        check "$desktop: ... and not maximized" "" "$(xprop -id "$WIN" _NET_WM_STATE | grep -o MAXIMIZED)"
        wmctrl -i -r "$WIN" -b add,fullscreen
        sleep 1
        check "$desktop: a full-screen request undone" "$before" "$(frame "$WIN")"
    fi
    end_child "$APP_PID"
    stop_desktop

    # Dense and small screens: the whole window with its frame on the screen.
    [ "$desktop" = icewm ] && continue
    for screen in 1280x1024 1024x768; do
        start_desktop "$desktop" "$screen"
        dir=$(new_install)
        QT_SCALE_FACTOR=2 "$dir/verloom" >/dev/null 2>&1 &
        await_window $! unfocused
        sleep 0.5
        read -r x y w h <<<"$(frame "$WIN")"
        check "$desktop, $screen at scale 2: the whole window on the screen" yes \
            "$([ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "${screen%x*}" ] && [ $((y + h)) -le "${screen#*x}" ] && echo yes || echo "no: $x $y $w $h")"
        xdotool key space
        wait_app
        check "$desktop, $screen at scale 2: Space confirms" 0 "$APP_STATUS"
        stop_desktop
    done
done

# A Wayland session with Xwayland: the program runs as an X11 client, asking for its
# place; with the platform chosen by hand it runs natively.
if ! command -v weston >/dev/null || ! ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
    skip "weston: weston or qt6-wayland is not installed"
else
    weston --backend=headless-backend.so --socket=verloom-test --xwayland --idle-time=0 \
        --log="$WORK/weston.log" >/dev/null 2>&1 &
    weston_pid=$!
    started "$weston_pid"
    for _ in $(seq 100); do grep -q 'xserver listening on display' "$WORK/weston.log" 2>/dev/null && break; sleep 0.1; done
    xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WORK/weston.log" | head -n 1)
    export WAYLAND_DISPLAY=verloom-test XDG_SESSION_TYPE=wayland DISPLAY=$xdisplay
    # platform CHOICE...: starts the program with CHOICE (environment, or arguments after
    # "--"), prints which Qt platform plug-in it loaded and whether it has an X11 window.
    platform() {
        local dir pid plugin windows
        dir=$(new_install)
        if [ "${1:-}" = -- ]; then shift; "$dir/verloom" "$@" >/dev/null 2>&1 &
        else env "$@" "$dir/verloom" >/dev/null 2>&1 & fi
        pid=$!
        started "$pid"
        for _ in $(seq 50); do xwininfo -root -tree 2>/dev/null | grep -q '"Verloom": ("verloom"' && break; sleep 0.1; done
        sleep 0.5
        plugin=$(grep -o 'libq[a-z-]*\.so' "/proc/$pid/maps" 2>/dev/null | grep -E 'libqxcb|libqwayland' | sort -u | tr '\n' ' ')
        windows=$(xwininfo -root -tree 2>/dev/null | grep -c '"Verloom": ("verloom"')
        win=$(xwininfo -root -tree 2>/dev/null | awk '/"Verloom": \("verloom"/ {print $1; exit}')
        echo "$plugin$windows$([ -n "$win" ] && xprop -id "$win" WM_NORMAL_HINTS | grep -o 'user specified location.*' | sed 's/^/, /')"
        end_child "$pid"
        # Gone from the X server before the next start.
        for _ in $(seq 50); do xwininfo -root -tree 2>/dev/null | grep -q '"Verloom": ("verloom"' || break; sleep 0.1; done
    }
    check "weston: through Xwayland, an X11 window asking for its place" \
        "libqxcb.so 1, user specified location: 400, 267" "$(platform)"
    check "weston: QT_QPA_PLATFORM=wayland stands" "libqwayland-generic.so 0" "$(platform QT_QPA_PLATFORM=wayland)"
    check "weston: -platform wayland stands" "libqwayland-generic.so 0" "$(platform -- -platform wayland)"
    unset DISPLAY
    check "weston: no Xwayland, natively" "libqwayland-generic.so 0" "$(platform)"
    end_child "$weston_pid"
fi

finish
