#!/usr/bin/env bash
# An install into a folder: it works where it lands, with a valid launcher and the icons.
BUILD_DIR=$1
. "$(dirname "$0")/../lib.sh"
start_x

prefix="$WORK/Ostrel Acquisition"
cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
desktop=$prefix/share/applications/verloom.desktop
check "executable at the folder's root" yes "$([ -x "$prefix/verloom" ] && echo yes)"
for size in 16 32; do
    check "icon ${size}x$size" "XPM image data, ${size}x$size" \
        "$(grep -q "\"$size $size " "$prefix/share/icons/hicolor/${size}x$size/apps/verloom.xpm" 2>/dev/null && echo "XPM image data, ${size}x$size")"
done
if command -v desktop-file-validate >/dev/null; then
    check "launcher validates" "" "$(desktop-file-validate "$desktop" 2>&1)"
else
    skip "launcher validates: desktop-file-validate is not installed"
fi
check "launcher starts the installed executable" "Exec=\"$prefix/verloom\"" "$(grep '^Exec=' "$desktop")"

# The installed program stores its file in the install folder.
start_app "$prefix"
xdotool key space
wait_app
check "installed program: exit status" 0 "$APP_STATUS"
check "installed program: stored in the install folder" "M N I \r \n" "$(bytes_of "$prefix/cardtype.txt")"

# The packaged archive lays out the same folder under /opt/ostrel.
if (cd "$BUILD_DIR" && cpack -G TGZ >/dev/null 2>&1); then
    archive=$(ls "$BUILD_DIR"/verloom-*.tar.gz | head -n 1)
    check "archive holds the program folder" "opt/ostrel/verloom" "$(tar tzf "$archive" | grep -x 'opt/ostrel/verloom')"
    check "archive's launcher" 'Exec="/opt/ostrel/verloom"' "$(tar xzf "$archive" -O opt/ostrel/share/applications/verloom.desktop | grep '^Exec=')"
else
    fail "cpack builds the archive"
fi

finish
