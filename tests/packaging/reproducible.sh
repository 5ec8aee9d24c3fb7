#!/usr/bin/env bash
# The .deb is reproducible: the sources as git knows them, copied into two folders of
# different names and lengths and packed a second apart (scripts/package deb), give the
# same bytes; where they do not, diffoscope names the first difference. (No blank in the
# names: Qt 6.8's translation macros split a build folder's path at its blanks.)
#   reproducible.sh SOURCE_DIR
SOURCE=$1
. "$(dirname "$0")/../harness.sh"
# Each copy has the repository too, so scripts/package takes the time from git itself
# (in a Debian root, which has no repository, the stage sets SOURCE_DATE_EPOCH).
for copy in a second-copy; do
    mkdir -p "$WORK/$copy"
    [ -d "$SOURCE/.git" ] && cp -a "$SOURCE/.git" "$WORK/$copy/.git"
    ROOT=$SOURCE copy_sources "$WORK/$copy"
    (cd "$WORK/$copy" && scripts/package deb >"$WORK/package.log" 2>&1) || { cat "$WORK/package.log"; fail "$copy: scripts/package deb"; }
    sleep 1 # packed at another second: no time of packing may reach the package
done
first=$(ls "$WORK"/a/dist/verloom_*.deb 2>/dev/null) second=$(ls "$WORK"/second-copy/dist/verloom_*.deb 2>/dev/null)
if [ -n "$first" ] && [ -n "$second" ] && cmp -s "$first" "$second"; then
    pass "two builds in two folders: the same .deb ($(sha256sum <"$first" | cut -c1-16)...)"
elif command -v diffoscope >/dev/null && [ -n "$first" ] && [ -n "$second" ]; then
    fail "two builds in two folders: the .deb differs; diffoscope: $(TMPDIR=$WORK diffoscope --text - "$first" "$second" 2>&1 | head -n 40)"
else
    fail "two builds in two folders: the .deb differs: $(cmp "$first" "$second" 2>&1)"
fi
finish
