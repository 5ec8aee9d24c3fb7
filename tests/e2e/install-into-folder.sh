#!/usr/bin/env bash
# An install into a folder: it works where it lands, with a valid launcher and the icons,
# also where the folder's name holds what a launcher must quote.
BUILD_DIR=$1
. "$(dirname "$0")/../harness.sh"
start_x

# Blanks, $, ", ` and % in the name (CMake itself cannot install under a backslash; the
# launcher's quoting of one is checked below).
prefix="$WORK/Ostrel \$HOME \"Lab\" \`id\` 100%"
cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
desktop=$prefix/share/applications/verloom.desktop
check "executable at the folder's root" yes "$([ -x "$prefix/verloom" ] && echo yes)"
for size in 16 32 48 64 128 256; do
    check "icon ${size}x$size" "PNG image data, $size x $size" \
        "$(file -b "$prefix/share/icons/hicolor/${size}x$size/apps/verloom.png" | cut -d, -f1,2)"
done
check "scalable icon" yes "$([ -s "$prefix/share/icons/hicolor/scalable/apps/verloom.svg" ] && echo yes)"
check "launcher validates" "" "$(desktop-file-validate "$desktop" 2>&1)"
mapfile -t argv < <(/usr/bin/python3 "$(dirname "$0")/launcher.py" "$desktop")
check "launcher's Exec names the installed executable" "$prefix/verloom" "${argv[*]}"

# The installed program, started as the launcher says, stores its file in its folder.
"${argv[@]}" >/dev/null 2>&1 &
await_window $!
xdotool key space
wait_app
check "installed program: exit status" 0 "$APP_STATUS"
check "installed program: stored in the install folder" "M N I \r \n" "$(bytes_of "$prefix/cardtype.txt")"

# The launcher's quoting, for names CMake cannot install under (a backslash): what a
# desktop makes of the Exec is the path, to the letter.
for name in 'back\slash' 'two\\slashes\"and quote' 'all of \ " ` $ % at once'; do
    exec_value=$(cmake -DDESKTOP_EXEC_PATH="/opt/$name/verloom" -P "$(dirname "$0")/../../packaging/desktop-exec.cmake")
    sed "s|^Exec=.*|Exec=$(printf '%s' "$exec_value" | sed 's/[&|\\]/\\&/g')|" "$desktop" >"$WORK/quoted.desktop"
    check "launcher for [$name] validates" "" "$(desktop-file-validate "$WORK/quoted.desktop" 2>&1)"
    check "launcher for [$name]: Exec" "/opt/$name/verloom" "$(/usr/bin/python3 "$(dirname "$0")/launcher.py" "$WORK/quoted.desktop")"
done

finish
