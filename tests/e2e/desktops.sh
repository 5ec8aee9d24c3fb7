#!/usr/bin/env bash
# The real program on the desktops operators use: no window manager (a kiosk session),
# openbox, icewm, KWin and fluxbox, on a 1280x1024 and a 1024x768 screen at scale 1, 1.25,
# 1.5 and 2; and a Wayland session (weston) with Xwayland. Nothing gives the window the
# keyboard or moves the pointer over it but the program itself.
VERLOOM_BIN=$1
. "$(dirname "$0")/../harness.sh"

# start_desktop NAME SIZE: a fresh X server of SIZE with the window manager NAME ("none"
# for none), ready once the manager has announced itself (_NET_SUPPORTING_WM_CHECK names
# a window of its own, and it still runs). Each manager runs in a session of its own,
# which stop_desktop ends whole: KWin restarts itself in the background after a crash,
# and such a restart, left running, took the keyboard on the next desktop's X server of
# the same number. A manager that ends, crashes or stays silent for 30 s fails the test,
# showing what it printed.
DESKTOP_PIDS=()
WM_LOG=
start_desktop() {
    local dir
    dir=$(mktemp -d "$WORK/x.XXXX")
    if ! start_xvfb "$dir" "$2x24"; then
        fail "$1: the X server at $DISPLAY answered no client"
        DESKTOP_PIDS=("$XVFB_PID")
        stop_desktop
        return 1
    fi
    DESKTOP_PIDS=("$XVFB_PID")
    # The pointer goes to the corner once the manager runs: moved before, it kept fluxbox
    # from finishing its start in about half the starts.
    [ "$1" = none ] && xdotool mousemove 0 0 && return 0
    WM_LOG=$dir/wm.log
    case $1 in
    openbox) setsid -w openbox --sm-disable >"$WM_LOG" 2>&1 & ;;
    icewm) setsid -w icewm >"$WM_LOG" 2>&1 & ;;
    # Without compositing (no OpenGL here), on a session bus of its own, and without
    # the accessibility bridge, which nothing here reads and which would start a bus.
    kwin_x11) NO_AT_BRIDGE=1 QT_ACCESSIBILITY=0 KWIN_COMPOSE=N setsid -w dbus-run-session -- kwin_x11 >"$WM_LOG" 2>&1 & ;;
    # A plain background: its wallpaper helper would otherwise open a message window.
    fluxbox)
        printf 'background: none\n' >"$dir/overlay"
        printf 'session.styleOverlay: %s\n' "$dir/overlay" >"$dir/init"
        setsid -w fluxbox -rc "$dir/init" >"$WM_LOG" 2>&1 & ;;
    esac
    DESKTOP_PIDS[1]=$!
    started "$!"
    if await_manager "${DESKTOP_PIDS[1]}" 300; then
        xdotool mousemove 0 0
        return 0
    fi
    fail "$1: the window manager did not start: $(tail -n 12 "$WM_LOG" | tr '\n' ' '); the X server ($DISPLAY, $(kill -0 "$XVFB_PID" 2>/dev/null && echo running || echo ended)): $(tail -n 5 "$dir/xvfb.log" | tr '\n' ' ')"
    stop_desktop
    return 1
}
# await_manager PID TENTHS: waits until a window manager announces itself on the X server
# while PID runs; fails if PID ends or crashes first, or nothing is announced in time.
await_manager() {
    local check
    for _ in $(seq "$2"); do
        kill -0 "$1" 2>/dev/null && ! grep -q crashHandler "$WM_LOG" || return 1
        check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
        # The window it names names itself too: the manager has set both, not just begun.
        [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "$check" &&
            return 0
        sleep 0.1
    done
    return 1
}
# desktop_running NAME: passes while the window manager still runs; otherwise fails,
# showing what it printed.
desktop_running() {
    if kill -0 "${DESKTOP_PIDS[1]}" 2>/dev/null; then
        pass "$1: the window manager still runs"
    else
        fail "$1: the window manager ended: $(tail -n 5 "$WM_LOG" | tr '\n' ' ')"
    fi
}
# await_focus WIN: waits (up to 10 s) until WIN has the keyboard, which the program takes
# itself (a key pressed before then goes to whatever had it) and, where a window manager
# runs, until the manager names it the active window: then it has settled the new window
# and moves the keyboard no more. Where the keyboard never came, says where it is and
# whose window has it.
await_focus() {
    local focus active
    for _ in $(seq 100); do
        focus=$(xdotool getwindowfocus 2>/dev/null)
        active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
        [ "$focus" = "$1" ] && { [ ${#DESKTOP_PIDS[@]} -lt 2 ] || [ "$((active))" = "$1" ]; } && return 0
        sleep 0.1
    done
    echo "     the keyboard is at $focus, not at $1 (active: $active):" \
        "$(xprop -id "$focus" WM_CLASS _NET_WM_PID WM_NAME 2>/dev/null | tr '\n' ' ')"
}
# await_frame WIN: waits (up to 5 s) until the window manager has framed WIN.
await_frame() {
    for _ in $(seq 50); do
        xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && return 0
        sleep 0.1
    done
}
# manager_frame WIN: "STATE WIDTH HEIGHT" of the window the manager framed WIN in (the
# root's child that holds it), its border included.
manager_frame() {
    local window=$1 parent root
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    while parent=$(xwininfo -id "$window" -tree 2>/dev/null | awk '/Parent window id:/ {print $4}') &&
        [ -n "$parent" ] && [ "$((parent))" != "$((root))" ]; do
        window=$parent
    done
    xwininfo -id "$window" 2>/dev/null | awk '/Map State/ {s=$3} /Border width/ {b=$NF}
        /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print s, w + 2 * b, h + 2 * b}'
}
# await_minimized WIN / await_restored WIN: wait (up to 30 s, saying so where it never
# came) until the manager is done: its frame unmapped; or mapped again and whole around
# WIN. openbox animates both by moving its frame, shrunk to the title bar, between the
# window's place and the screen's foot; its frame is whole again only once the animation
# has ended with the frame where it belongs. Judged before that, a restored window was
# seen 4 and 18 pixels short of its place, 98 % of the way back.
await_minimized() {
    for _ in $(seq 300); do
        [ "$(manager_frame "$1" | cut -d' ' -f1)" = IsUnMapped ] && return 0
        sleep 0.1
    done
    echo "     the manager's frame was never unmapped: $(manager_frame "$1")"
}
await_restored() {
    local whole width height
    for _ in $(seq 300); do
        read -r _ _ width height <<<"$(frame "$1")"
        whole="IsViewable $width $height"
        [ "$(manager_frame "$1")" = "$whole" ] && return 0
        sleep 0.1
    done
    echo "     the manager's frame never stood whole around the window again: [$(manager_frame "$1")], not [$whole]"
}
# settle: 1.5 s for a request the program undoes (a maximize, full screen): that the
# window is back, and stays, after the manager and the program have both answered, is the
# check; no event says the program will not answer again.
settle() { sleep 1.5; }
# stop_desktop: ends the window manager with its whole session, then the X server (its
# lock file and socket gone before the next one starts).
stop_desktop() {
    [ ${#DESKTOP_PIDS[@]} -gt 1 ] && end_child "${DESKTOP_PIDS[1]}"
    end_child "$XVFB_PID"
    XVFB_PID=
    DESKTOP_PIDS=()
}

# drag WIN DX DY: drags the window by its title bar in ten steps, at the pace of an
# operator's hand (the pace is what is tested: a manager sees a person's drag, not a
# jump); returns a second after the frame stands where the drag took it (that it stays
# there is what the drags check), or after 5 s where it never gets there (the check after
# it then says where it is).
drag() {
    local x y w h step target
    read -r x y w h <<<"$(frame "$1")"
    target="$((x + $2)) $((y + $3)) $w $h"
    x=$((x + w / 3)) y=$((y + 6))
    xdotool mousemove "$x" "$y" sleep 0.3 mousedown 1 sleep 0.3
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((x + $2 * step / 10)) $((y + $3 * step / 10)) sleep 0.1
    done
    xdotool sleep 0.3 mouseup 1
    for _ in $(seq 50); do
        [ "$(frame "$1")" = "$target" ] && { sleep 1; return 0; }
        sleep 0.1
    done
}

# run KEYS...: a fresh program folder, started without any help to the keyboard; presses
# KEYS and waits for the end. Sets DIR.
run() {
    DIR=$(new_install)
    "$DIR/verloom" >/dev/null 2>&1 &
    await_window $! unfocused
    await_focus "$WIN"
    xdotool key --delay 80 "$@"
    wait_app
}

# The table: each desktop, each check.
for desktop in none openbox icewm kwin_x11; do
    if [ "$desktop" != none ] && ! command -v "$desktop" >/dev/null; then
        skip "$desktop: not installed"
        continue
    fi
    start_desktop "$desktop" 1280x1024 || continue
    for keys in space Return KP_Enter "Tab Up alt+o"; do
        expected="M N I \r \n"
        [ "$keys" = "Tab Up alt+o" ] && expected="E X A C Q \r \n"
        run $keys
        check "$desktop: [$keys] at once: stored" "0 $expected" "$APP_STATUS $(bytes_of "$DIR/cardtype.txt")"
    done

    dir=$(new_install)
    "$dir/verloom" >/dev/null 2>&1 &
    await_window $! unfocused
    [ "$desktop" = none ] || await_frame "$WIN"
    check "$desktop: the frame's corner at 6000, 4000 twips" "400 267" "$(frame "$WIN" | cut -d' ' -f1,2)"
    # A close box and a resizable border, nothing more: Motif functions move, resize and
    # close; decorations border, resize handles, title and menu. (openbox and KWin offer
    # minimize and maximize all the same: they ignore those two hints on purpose.)
    check "$desktop: asks for a close box and a sizable border only" "0x3, 0x26, 0x1e, 0x0, 0x0" \
        "$(xprop -id "$WIN" _MOTIF_WM_HINTS | sed -n 's/.*= //p')"
    end_child "$APP_PID"
    if [ "$desktop" != none ]; then
        desktop_running "$desktop"
        # The operator's hand, on a fresh desktop: a drag the moment the window appears
        # (once framed) stands, and so does a second one a little later.
        stop_desktop
        start_desktop "$desktop" 1280x1024 || continue
        dir=$(new_install)
        "$dir/verloom" >/dev/null 2>&1 &
        await_window $! unfocused
        await_frame "$WIN"
        drag "$WIN" -250 -150
        check "$desktop: dragged as it appears, it stays" "150 117" "$(frame "$WIN" | cut -d' ' -f1,2)"
        drag "$WIN" 300 200
        before=$(frame "$WIN")
        check "$desktop: dragged again, it stays" "450 317" "$(echo "$before" | cut -d' ' -f1,2)"
        # A minimize stands, where the desktop offers one: icewm honours the window's
        # hints and offers none. The operator brings the window back where it was.
        minimized=IsUnMapped
        [ "$desktop" = icewm ] && minimized=IsViewable
        xdotool windowminimize "$WIN"
        if [ "$desktop" = icewm ]; then
            sleep 1 # icewm offers no minimize: that the window stays shown this long is the check
        else
            await_minimized "$WIN"
        fi
        check "$desktop: a minimize stands" $minimized "$(xwininfo -id "$WIN" | awk '/Map State/ {print $3}')"
        wmctrl -i -a "$WIN"
        await_restored "$WIN"
        check "$desktop: ... brought back, where it was (x y w h of the frame)" "IsViewable $before" \
            "$(xwininfo -id "$WIN" | awk '/Map State/ {print $3}') $(frame "$WIN")"
        # A maximize or full screen returns to where the operator left the window.
        wmctrl -i -r "$WIN" -b add,maximized_vert,maximized_horz
        settle
        check "$desktop: a maximize request undone, back where it was" "$before" "$(frame "$WIN")"
        check "$desktop: ... and not maximized" "" "$(xprop -id "$WIN" _NET_WM_STATE | grep -o MAXIMIZED)"
        wmctrl -i -r "$WIN" -b add,fullscreen
        settle
        check "$desktop: a full-screen request undone, back where it was" "$before" "$(frame "$WIN")"
        # Dragged partly past the screen's edge, it stays there too.
        drag "$WIN" 650 583
        read -r x y w h <<<"$(frame "$WIN")"
        check "$desktop: dragged partly past the edge, it stays" yes \
            "$([ "$x" -gt $((1280 - w)) ] && [ "$y" -gt $((1024 - h)) ] && echo yes || echo "no: $x $y")"
        xdotool key space
        wait_app
        check "$desktop: after all that, Space confirms" 0 "$APP_STATUS"
        desktop_running "$desktop"
    fi
    end_child "$APP_PID"
    stop_desktop

    # Dense and small screens, in German's longer words: the whole window with its frame
    # on the screen, where it appeared: it never moves by itself once it can be seen.
    [ "$desktop" = icewm ] || [ "$desktop" = kwin_x11 ] && continue
    for screen in 1280x1024 1024x768; do
        start_desktop "$desktop" "$screen" || continue
        dir=$(new_install)
        LANG=de_DE.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES= QT_SCALE_FACTOR=2 "$dir/verloom" >/dev/null 2>&1 &
        await_window $! unfocused
        # Where it is, ten times a second for 1.5 s: that it does not move is the check.
        places=$(for _ in $(seq 15); do window_geometry "$WIN" | cut -d' ' -f1,2; sleep 0.1; done | uniq)
        check "$desktop, $screen at scale 2, German: seen in one place only" 1 \
            "$([ "$(echo "$places" | wc -l)" = 1 ] && echo 1 || echo "at $places" | tr '\n' ';')"
        read -r x y w h <<<"$(frame "$WIN")"
        check "$desktop, $screen at scale 2, German: the whole window on the screen" yes \
            "$([ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "${screen%x*}" ] && [ $((y + h)) -le "${screen#*x}" ] && echo yes || echo "no: $x $y $w $h")"
        await_focus "$WIN"
        xdotool key space
        wait_app
        check "$desktop, $screen at scale 2, German: Space confirms" 0 "$APP_STATUS"
        stop_desktop
    done
done

# fluxbox at fractional scales: Qt's size hints for a base size never set (-1 by -1, -2
# by -2 at scale 2) once made it 65534 pixels wide there, with no key reaching it.
if ! command -v fluxbox >/dev/null; then
    skip "fluxbox: not installed"
else
    for scale in 1.25 1.5 2; do
        start_desktop fluxbox 1280x1024 || continue
        dir=$(new_install)
        QT_SCALE_FACTOR=$scale "$dir/verloom" >/dev/null 2>&1 &
        await_window $! unfocused
        await_frame "$WIN"
        read -r x y w h <<<"$(frame "$WIN")"
        check "fluxbox at scale $scale: its size, wholly on the screen" yes \
            "$([ "$w" -lt 1280 ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ] && echo yes || echo "no: $x $y $w $h")"
        await_focus "$WIN"
        xdotool key space
        wait_app
        check "fluxbox at scale $scale: Space confirms" "0 M N I \r \n" "$APP_STATUS $(bytes_of "$dir/cardtype.txt")"
        stop_desktop
    done
fi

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
        # Up once the platform plug-in is loaded and, on X11, its window is mapped.
        for _ in $(seq 100); do
            plugin=$(grep -o 'libq[a-z-]*\.so' "/proc/$pid/maps" 2>/dev/null | grep -E 'libqxcb|libqwayland' | sort -u | tr '\n' ' ')
            case $plugin in
            *libqwayland*) break ;;
            *libqxcb*) xwininfo -root -tree 2>/dev/null | grep -q '"Verloom": ("verloom"' && break ;;
            esac
            sleep 0.1
        done
        windows=$(xwininfo -root -tree 2>/dev/null | grep -c '"Verloom": ("verloom"')
        win=$(xwininfo -root -tree 2>/dev/null | awk '/"Verloom": \("verloom"/ {print $1; exit}')
        echo "$plugin$windows$([ -n "$win" ] && asked_for "$win")"
        end_child "$pid"
        # Gone from the X server before the next start.
        for _ in $(seq 50); do xwininfo -root -tree 2>/dev/null | grep -q '"Verloom": ("verloom"' || break; sleep 0.1; done
    }
    # asked_for WIN: ", asks for 400, 267" where the window asked for that place for
    # itself (a Qt that had not learnt the frame yet, as 6.4) or for its frame (6.8: the
    # place asked for less the window's offset in the frame); else what it asked for.
    asked_for() {
        local x y dx dy
        read -r x y <<<"$(xprop -id "$1" WM_NORMAL_HINTS | sed -n 's/.*user specified location: \([0-9-]*\), \([0-9-]*\).*/\1 \2/p')"
        read -r dx dy <<<"$(xwininfo -id "$1" | awk '/Relative upper-left X/ {x=$NF} /Relative upper-left Y/ {y=$NF} END {print x, y}')"
        if [ "$x $y" = "400 267" ] || [ "$((x - dx)) $((y - dy))" = "400 267" ]; then
            echo ", asks for 400, 267"
        else
            echo ", asks for $x, $y (in its frame at $dx, $dy)"
        fi
    }
    check "weston: through Xwayland, an X11 window asking for its place" \
        "libqxcb.so 1, asks for 400, 267" "$(platform)"
    # At scale 2 the window nearly fills the output. weston places a window only as it maps
    # it, before telling its frame's margins (weston 10 tells none), and ignores its moves
    # after that: the frame it draws (its window holds the shadow too) must still lie
    # wholly on the output, and the keys still reach it.
    read -r out_w out_h <<<"$(xwininfo -root | awk '/^  Width/ {w=$2} /^  Height/ {h=$2} END {print w, h}')"
    dir=$(new_install)
    QT_SCALE_FACTOR=2 "$dir/verloom" >/dev/null 2>&1 &
    await_window $! unfocused
    sleep 1.5 # the program measures its frame within the first second: after that, it stands
    win=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name '^Verloom$' | tail -n 1)
    parent=$(xwininfo -id "$win" -tree | awk '/Parent window id/ {print $4}')
    read -r x y w h <<<"$(window_geometry "$parent")"
    check "weston, ${out_w}x$out_h at scale 2: the whole frame on the output" yes \
        "$([ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$out_w" ] && [ $((y + h)) -le "$out_h" ] && echo yes || echo "no: $x $y $w $h")"
    xdotool key space
    wait_app
    check "weston at scale 2: Space confirms" "0 M N I \r \n" "$APP_STATUS $(bytes_of "$dir/cardtype.txt")"
    check "weston: QT_QPA_PLATFORM=wayland stands" "libqwayland-generic.so 0" "$(platform QT_QPA_PLATFORM=wayland)"
    check "weston: -platform wayland stands" "libqwayland-generic.so 0" "$(platform -- -platform wayland)"
    unset DISPLAY
    check "weston: no Xwayland, natively" "libqwayland-generic.so 0" "$(platform)"
    end_child "$weston_pid"
fi

finish
