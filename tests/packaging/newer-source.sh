#!/usr/bin/env bash
# A newer revision of the Qt source in the archive is said, never failed on; the same or
# an older one is not (newer_source in scripts/lib.sh, with apt's answer made up).
. "$(dirname "$0")/../harness.sh"
. "$ROOT/scripts/lib.sh"
mkdir -p "$WORK/bin"
# apt-cache showsrc, as apt answers with the release and its security archive.
offer() {
    printf '#!/bin/sh\n' >"$WORK/bin/apt-cache"
    for version in "$@"; do printf 'echo "Package: qt6-base"; echo "Version: %s"; echo\n' "$version" >>"$WORK/bin/apt-cache"; done
    chmod +x "$WORK/bin/apt-cache"
}
named=6.8.2+dfsg-9+deb13u2
while IFS='|' read -r offered said; do
    offer $offered
    out=$(PATH=$WORK/bin:$PATH newer_source qt6-base "$named" 2>"$WORK/said")
    check "offered [$offered]: the newest" "${offered##* }" "$out"
    check "offered [$offered]: said" "$said" "$(grep -o 'offers qt6-base [^ ,]*' "$WORK/said")"
done <<'CASES'
6.8.2+dfsg-9+deb13u2|
6.8.2+dfsg-9+deb13u2 6.8.2+dfsg-9+deb13u3|offers qt6-base 6.8.2+dfsg-9+deb13u3
6.8.2+dfsg-9+deb13u1 6.8.2+dfsg-9+deb13u10|offers qt6-base 6.8.2+dfsg-9+deb13u10
6.8.1+dfsg-1|
CASES
offer
check "nothing offered: nothing said" "" "$(PATH=$WORK/bin:$PATH newer_source qt6-base "$named" 2>&1)"
finish
