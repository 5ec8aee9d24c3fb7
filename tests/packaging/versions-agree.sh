#!/usr/bin/env bash
# One version: the CMake project's is the one CHANGELOG.md and the Debian changelog name
# first. (The .deb's is checked by the package's test, the MSI's and verloom.exe's by the
# Windows installer's.)
#   versions-agree.sh SOURCE_DIR PROJECT_VERSION
SOURCE=$1 VERSION=$2
. "$(dirname "$0")/../harness.sh"
check "CHANGELOG.md: the newest entry" "$VERSION" \
    "$(sed -n 's/^## \([0-9][0-9.]*\).*/\1/p' "$SOURCE/CHANGELOG.md" | head -n 1)"
check "the Debian changelog: the newest entry" "$VERSION" \
    "$(sed -n '1s/^verloom (\([^)]*\)).*/\1/p' "$SOURCE/packaging/debian/changelog")"
finish
