#!/usr/bin/env bash
# One version: the CMake project's is the one CHANGELOG.md and the Debian changelog name
# first, and the .deb's where scripts/package made one ($VERLOOM_DEB). (The MSI's and
# verloom.exe's are checked by the Windows installer's test.)
#   versions-agree.sh SOURCE_DIR PROJECT_VERSION
SOURCE=$1 VERSION=$2
. "$(dirname "$0")/../harness.sh"
check "CHANGELOG.md: the newest entry" "$VERSION" \
    "$(sed -n 's/^## \([0-9][0-9.]*\).*/\1/p' "$SOURCE/CHANGELOG.md" | head -n 1)"
check "the Debian changelog: the newest entry" "$VERSION" \
    "$(sed -n '1s/^verloom (\([^)]*\)).*/\1/p' "$SOURCE/packaging/debian/changelog")"
if [ -n "${VERLOOM_DEB:-}" ]; then
    check "the .deb's" "$VERSION" "$(dpkg-deb -f "$VERLOOM_DEB" Version)"
else
    skip "the .deb's: no package made (scripts/package deb sets VERLOOM_DEB in scripts/test)"
fi
finish
