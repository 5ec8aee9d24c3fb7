#!/usr/bin/env bash
# The documents' pictures of the window are what the program shows now: each taken again
# of the built program (scripts/screenshot) holds the same pixels as the one in
# docs/images. Pixels
# depend on the release's Qt and fonts: the pictures are Debian 12's, checked there.
#   screenshots.sh BINARY
. "$(dirname "$0")/../harness.sh"
if [ "$(host_release)" != 12 ]; then
    skip "the documents' pictures are taken on Debian 12; this is not Debian 12"
    finish
    exit
fi
# In DejaVu Sans, as on a machine the suite set up; a desktop's other fonts draw otherwise.
font=$(fc-match -f '%{family[0]}' 'sans-serif:lang=ar' 2>/dev/null)
if [ "$font" != "DejaVu Sans" ]; then
    skip "the documents' pictures are in DejaVu Sans; this machine's sans-serif is ${font:-unknown}"
    finish
    exit
fi
"$ROOT/scripts/screenshot" "$1" "$WORK/shots" >"$WORK/shots.log" 2>&1 || cat "$WORK/shots.log"
# (configuring.png shows a moment of the moving display, which differs from shot to shot.)
for picture in window.png window-2x.png window-de.png window-ar.png; do
    check "docs/images/$picture shows what the program shows (pixels that differ; if not 0, run scripts/screenshot)" 0 \
        "$(compare -metric AE "$ROOT/docs/images/$picture" "$WORK/shots/$picture" /dev/null 2>&1 || true)"
done
finish
