#!/usr/bin/env bash
# The packages are reproducible and say what they hold: the sources as git knows them,
# copied into two folders of different names and lengths and packed a second apart
# (scripts/package KIND), give the same bytes, their bills of materials included; where
# they do not, diffoscope names the first difference. Each bill of materials is valid
# SPDX 2.3 and lists every file its package installs with the right hashes
# (check-sbom.py). (No blank in the folders' names: Qt 6.8's translation macros split a
# build folder's path at its blanks.)
#   reproducible.sh SOURCE_DIR deb|msi
SOURCE=$1 KIND=$2
. "$(dirname "$0")/../harness.sh"
case $KIND in
deb) files='verloom_*.deb verloom_*.deb.spdx.json' ;;
msi) files='verloom.msi verloom.exe verloom.msi.spdx.json' ;;
*) fail "kind: $KIND (deb or msi)" && finish && exit ;;
esac
# Each copy has the repository too, so scripts/package takes the time from git itself
# (in a Debian root, which has no repository, the stage sets SOURCE_DATE_EPOCH).
for copy in a second-copy; do
    mkdir -p "$WORK/$copy"
    [ -d "$SOURCE/.git" ] && cp -a "$SOURCE/.git" "$WORK/$copy/.git"
    ROOT=$SOURCE copy_sources "$WORK/$copy"
    (cd "$WORK/$copy" && scripts/package "$KIND" >"$WORK/package.log" 2>&1) ||
        { cat "$WORK/package.log"; fail "$copy: scripts/package $KIND"; }
    sleep 1 # packed at another second: no time of packing may reach the package
done
for pattern in $files; do
    first=$(cd "$WORK/a/dist" 2>/dev/null && ls $pattern 2>/dev/null | head -n 1)
    [ -n "$first" ] || { fail "$pattern: not made"; continue; }
    a=$WORK/a/dist/$first b=$WORK/second-copy/dist/$first
    if cmp -s "$a" "$b"; then
        pass "two builds in two folders: the same $first ($(sha256sum <"$a" | cut -c1-16)...)"
    elif command -v diffoscope >/dev/null && [ -e "$b" ]; then
        fail "two builds in two folders: $first differs; diffoscope: $(TMPDIR=$WORK diffoscope --text - "$a" "$b" 2>&1 | head -n 40)"
    else
        fail "two builds in two folders: $first differs: $(cmp "$a" "$b" 2>&1)"
    fi
done
package=$(cd "$WORK/a/dist" && ls ${files%% *} | head -n 1)
check "the bill of materials: SPDX 2.3, every file of $package with its hashes" "" \
    "$(python3 "$(dirname "$0")/check-sbom.py" "$WORK/a/dist/$package" "$WORK/a/dist/$package.spdx.json" 2>&1)"
# SPDX's own validator, where it is installed: the Debian root that builds the Windows
# package has it (python3-spdx-tools), and there this test runs for both packages. Where
# it is not, the test says so and goes on.
if python3 -c 'import spdx_tools' 2>/dev/null; then
    check "the bill of materials passes SPDX's own validator (spdx-tools $(python3 -c 'import importlib.metadata as m; print(m.version("spdx-tools"))'))" "" \
        "$(python3 "$(dirname "$0")/check-sbom.py" --validator "$WORK/a/dist/$package.spdx.json" 2>&1)"
else
    echo "note - SPDX's own validator not run: spdx-tools is not installed here (python3-spdx-tools; the root that builds the Windows package has it)"
fi
if [ "$KIND" = deb ]; then
    # Every library package the .deb depends on is named in its copyright file.
    deb=$WORK/a/dist/$package
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/verloom/copyright >"$WORK/copyright"
    unnamed=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (|].*//' | grep '^lib' |
        sed 's/t64$//' | while read -r library; do grep -q -w -- "$library" "$WORK/copyright" || echo "$library"; done)
    check "the copyright file names every library the package links against" "" "$unnamed"
fi
finish
