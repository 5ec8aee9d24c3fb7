#!/usr/bin/env bash
# The program built for Windows, its folder as the package installs it (verloom.exe, Qt's
# DLLs and plug-ins, MinGW's runtime), run under Wine on Xvfb from a folder on Wine's C:
# drive with real key presses: its window, the bytes it stores, the display's length, its
# exit status, the next start, a close request, and a save that fails.
PROGRAM_FOLDER=$1
VERLOOM_EXE=$PROGRAM_FOLDER/verloom.exe
. "$(dirname "$0")/../harness.sh"
WINE=/usr/lib/wine/wine64
if [ ! -x "$WINE" ]; then
    skip "Windows: wine64 is not installed"
    finish
    exit
fi
# Of the GUI subsystem (no console window).
if command -v x86_64-w64-mingw32-objdump >/dev/null; then
    check "of the GUI subsystem" "(Windows GUI)" \
        "$(x86_64-w64-mingw32-objdump -p "$VERLOOM_EXE" | awk '/^Subsystem/ {print $3, $4}')"
fi
# Its application manifest, embedded: run as the operator who starts it (never redirected
# to a VirtualStore), for Windows 10 and 11, long paths, per-monitor DPI as Qt sets it.
for word in 'level="asInvoker"' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' \
    '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true' \
    '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2'; do
    check "manifest: $word" yes "$(grep -a -q -F -- "$word" "$VERLOOM_EXE" && echo yes)"
done
start_x
# Under a window manager, which frames Wine's windows as it frames any.
setsid -w openbox --sm-disable >/dev/null 2>&1 &
started $!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
# A Wine of its own, asked for nothing from the network (no Mono, no Gecko).
export WINEPREFIX=$WORK/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$WINE" wineboot --init >/dev/null 2>&1
FOLDER=$WINEPREFIX/drive_c/Ostrel
mkdir -p "$FOLDER"
cp -R "$PROGRAM_FOLDER/." "$FOLDER/"
# Every DLL that the program, its DLLs and its plug-ins import is in the folder or one of
# Windows' own: nothing is looked for elsewhere (PATH, the working folder).
if command -v x86_64-w64-mingw32-objdump >/dev/null; then
    system32=$WINEPREFIX/drive_c/windows/system32
    elsewhere=$(find "$FOLDER" -iname '*.exe' -o -iname '*.dll' | while read -r binary; do
        x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ {print $3}' | while read -r dll; do
            [ -n "$(find "$FOLDER" -maxdepth 1 -iname "$dll")" ] || [ -n "$(find "$system32" -maxdepth 1 -iname "$dll")" ] ||
                [[ $dll == api-ms-win-* ]] || echo "$(basename "$binary"): $dll"
        done
    done)
    check "every DLL imported is the folder's or the system's" "" "$elsewhere"
    check "Qt and MinGW's runtime as DLLs beside it, the plug-ins it loads in their folders" \
        "Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll platforms/qwindows.dll styles/qmodernwindowsstyle.dll" \
        "$(cd "$FOLDER" && find . -iname '*.dll' | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
fi

# start: runs verloom.exe from C:\Ostrel; sets APP_PID, and WIN once its window is mapped
# and has the keyboard (up to 30 s). Wine may replace a window's X window as it settles
# its style: one that is gone by the time it has the keyboard was not the one to keep,
# and the window is looked for again.
start() {
    (cd "$FOLDER" && exec "$WINE" 'C:\Ostrel\verloom.exe') >/dev/null 2>&1 &
    APP_PID=$!
    started "$APP_PID"
    local until=$(($(now_ms) + 30000))
    while [ "$(now_ms)" -lt "$until" ]; do
        WIN=$(xdotool search --onlyvisible --name '^Verloom$' 2>/dev/null | head -n 1)
        [ -n "$WIN" ] && give_keyboard "$WIN" quiet && xwininfo -id "$WIN" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    [ -n "$WIN" ] && give_keyboard "$WIN"
    return 0
}
# give_keyboard WIN [quiet]: gives WIN the keyboard, and waits (up to 10 s) until it has
# it; else says where the keyboard is (unless quiet) and returns 1.
give_keyboard() {
    for _ in $(seq 100); do
        timeout 1 xdotool windowfocus --sync "$1" 2>/dev/null
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        xwininfo -id "$1" >/dev/null 2>&1 || return 1
        sleep 0.1
    done
    [ -n "${2:-}" ] || echo "     the keyboard is at $(xdotool getwindowfocus 2>/dev/null), not at $1"
    return 1
}
windows() { xdotool search --onlyvisible --name '^Verloom$' 2>/dev/null | wc -l; }

start
check "the window titled Verloom" yes "$([ -n "$WIN" ] && echo yes)"
NORMAL_WIDTH=$(window_geometry "$WIN" | cut -d' ' -f3)
# Windows puts the window's own frame at 6000, 4000 twips (96 dpi), 400, 267 pixels: its
# client area, which is what the X server shows, lies below Wine's caption and frame
# (23 pixels in Wine 8, 30 in Wine 10).
check "its corner at 6000, 4000 twips (the client below Wine's caption)" "400 below 267" \
    "$(window_geometry "$WIN" | awk '{print $1, ($2 > 267 && $2 <= 307 ? "below 267" : "at " $2)}')"
[ -n "${VERLOOM_SHOTS:-}" ] && import -window root "$VERLOOM_SHOTS/windows.png"
# Space on the focused OK: the choice stored beside the executable, the display, the end.
started_ms=$(now_ms)
xdotool key space
sleep 1 # a second into the display: still running, in its one window, is the check
check "the display runs" 1 "$(windows)"
wait_app 20
took=$(($(now_ms) - started_ms))
check "Space: exit status" 0 "$APP_STATUS"
check "Space: MNI and CR LF beside the executable" "M N I \r \n" "$(bytes_of "$FOLDER/cardtype.txt")"
check_within "from Space to the end, ms (2015 at the least)" 2000 3000 "$took"

# The next start preselects what is stored.
printf 'EXACQ\r\n' >"$FOLDER/cardtype.txt"
start
xdotool key space
wait_app 20
check "the next start preselects the stored card" "0 E X A C Q \r \n" "$APP_STATUS $(bytes_of "$FOLDER/cardtype.txt")"

# A close request before OK: status 1, the file as it was.
start
xdotool key alt+F4
wait_app 20
check "closed before OK: status 1, the file as it was" "1 E X A C Q \r \n" "$APP_STATUS $(bytes_of "$FOLDER/cardtype.txt")"

# The operator's Text size (Settings, Accessibility) at 150 %: the text grows, and the
# window with it to fit (Wine leaves the system's font at its size, as Windows may).
"$WINE" reg add 'HKCU\Software\Microsoft\Accessibility' /v TextScaleFactor /t REG_DWORD /d 150 /f >/dev/null 2>&1
start
check_within "Text size 150 %: the window's width, in hundredths of the normal one" 130 175 \
    "$(($(window_geometry "$WIN" | cut -d' ' -f3) * 100 / NORMAL_WIDTH))"
xdotool key alt+F4
wait_app 20
"$WINE" reg delete 'HKCU\Software\Microsoft\Accessibility' /v TextScaleFactor /f >/dev/null 2>&1

# The lab's layout: the program's folder is the administrators' alone, and their symbolic
# link there points at the file in a data folder the operators may write. The stored card
# is read through it; a save replaces that file in its own folder and leaves the link.
# (Wine shows such a link as the Unix link it is, and has no owners to tell apart.)
DATA=$WINEPREFIX/drive_c/OstrelData
mkdir -p "$DATA"
printf 'NI\r\n' >"$DATA/cardtype.txt"
ln -sf "$DATA/cardtype.txt" "$FOLDER/cardtype.txt"
start
xdotool key --delay 150 Tab Down alt+o
wait_app 20
check "through the administrator's link: NI read, EXACQ stored in the data folder" \
    "0 E X A C Q \r \n" "$APP_STATUS $(bytes_of "$DATA/cardtype.txt")"
check "... the link left, nothing else in either folder (beside the program's own files)" "link cardtype.txt cardtype.txt" \
    "$([ -L "$FOLDER/cardtype.txt" ] && echo link) $(ls -A "$FOLDER" | grep -v -x -F -f <(ls -A "$PROGRAM_FOLDER") | tr '\n' ' ')$(ls -A "$DATA")"

# A save that fails (a folder in the file's place): the message, no display.
rm "$FOLDER/cardtype.txt"
mkdir "$FOLDER/cardtype.txt"
start
xdotool key space
for _ in $(seq 50); do [ "$(windows)" -ge 2 ] && break; sleep 0.1; done
check "a failed save shows a message" 2 "$(windows)"
[ -n "${VERLOOM_SHOTS:-}" ] && import -window root "$VERLOOM_SHOTS/windows-failed-save.png"
xdotool key Return
for _ in $(seq 50); do [ "$(windows)" -le 1 ] && break; sleep 0.1; done
give_keyboard "$WIN"
xdotool key alt+F4
wait_app 20
check "closed after the failure: status 1, the folder left" "1 yes" "$APP_STATUS $([ -d "$FOLDER/cardtype.txt" ] && echo yes)"
"$WINE" wineboot --end-session >/dev/null 2>&1
finish
