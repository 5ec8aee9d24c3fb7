#!/usr/bin/env bash
# The documents' links and commands: every relative Markdown link or image in README.md,
# SECURITY.md, CONTRIBUTING.md, CHANGELOG.md and docs/*.md leads to a file, and every
# repository script that a shell code block of the README runs (scripts/..., bench/...,
# packaging/...) exists and is executable.
#   check-links.sh [ROOT]   ROOT: the repository (default: the one holding this script)
# Names each fault; ends with "N passed, M failed"; exits 1 when anything failed.
set -u
ROOT=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
PASSED=0
FAILED=0

fault() {
    echo "FAIL: $*"
    FAILED=$((FAILED + 1))
}

# links FILE: prints "LINE<TAB>TARGET" for each inline link or image and each reference
# definition outside code blocks and code spans.
links() {
    awk '
        /^[ \t]*(```|~~~)/ { fenced = !fenced; next }
        fenced { next }
        {
            line = $0
            # Code spans hold no links: `...` and ``...``.
            gsub(/``[^`]*``/, "", line)
            gsub(/`[^`]*`/, "", line)
            # Reference definitions: [label]: target
            if (match(line, /^[ \t]*\[[^]]+\]:[ \t]*[^ \t]+/)) {
                def = substr(line, RSTART, RLENGTH)
                sub(/^[ \t]*\[[^]]+\]:[ \t]*/, "", def)
                print NR "\t" def
                next
            }
            # Inline links and images: [text](target "title") or ![alt](target)
            while (match(line, /\]\([^)]*\)/)) {
                target = substr(line, RSTART + 2, RLENGTH - 3)
                line = substr(line, RSTART + RLENGTH)
                sub(/^[ \t]+/, "", target)
                if (target ~ /^</) {
                    sub(/^</, "", target)
                    sub(/>.*$/, "", target)
                } else {
                    sub(/[ \t].*$/, "", target)
                }
                print NR "\t" target
            }
        }' "$1"
}

# check_links FILE: each relative link of FILE leads to a file or folder.
check_links() {
    local file=$1 rel=${1#"$ROOT"/} dir lineno target path
    dir=$(dirname "$file")
    while IFS=$'\t' read -r lineno target; do
        case $target in
        http://* | https://* | mailto:* | '#'* | '') continue ;;
        esac
        path=${target%%#*}
        path=${path%%\?*}
        # %20 and the like: the file's own name.
        path=$(printf '%b' "${path//%/\\x}")
        if [ "${path:0:1}" = / ]; then
            path=$ROOT$path
        else
            path=$dir/$path
        fi
        if [ -e "$path" ]; then
            PASSED=$((PASSED + 1))
        else
            fault "$rel:$lineno: the link \"$target\" leads to no file"
        fi
    done < <(links "$file")
}

# commands FILE: prints "LINE<TAB>COMMAND" for each repository script that a shell code
# block of FILE runs: the first word of each command, after sudo, time, env, exec and
# variable assignments, on each side of && || ; and |.
commands() {
    awk '
        /^[ \t]*(```|~~~)/ {
            if (!fenced) {
                fenced = 1
                info = $0
                sub(/^[ \t]*(```|~~~)[ \t]*/, "", info)
                sub(/[ \t{].*$/, "", info)
                shell = (info == "" || info ~ /^(sh|bash|shell|console|shell-session)$/)
            } else {
                fenced = 0
            }
            next
        }
        !fenced || !shell { next }
        {
            line = $0
            sub(/^[ \t]*[$#][ \t]+/, "", line)        # a prompt
            sub(/(^|[ \t])#.*$/, "", line)             # a comment
            gsub(/&&|\|\||;|\|/, "\n", line)
            n = split(line, parts, "\n")
            for (i = 1; i <= n; i++) {
                m = split(parts[i], words, /[ \t]+/)
                for (j = 1; j <= m; j++) {
                    w = words[j]
                    if (w == "" || w == "sudo" || w == "time" || w == "env" || w == "exec" || w == "(" || w ~ /^[A-Za-z_][A-Za-z0-9_]*=/)
                        continue
                    sub(/^\(/, "", w)
                    sub(/^\.\//, "", w)
                    if (w ~ /^(scripts|bench|packaging)\//)
                        print NR "\t" w
                    break
                }
            }
        }' "$1"
}

# check_commands FILE: each repository script a shell code block of FILE runs is there
# and executable.
check_commands() {
    local file=$1 rel=${1#"$ROOT"/} lineno command
    while IFS=$'\t' read -r lineno command; do
        if [ ! -f "$ROOT/$command" ]; then
            fault "$rel:$lineno: the command $command does not exist"
        elif [ ! -x "$ROOT/$command" ]; then
            fault "$rel:$lineno: the command $command is not executable"
        else
            PASSED=$((PASSED + 1))
        fi
    done < <(commands "$file")
}

# check_versions FILE: each package file name a command of FILE names carries the project's
# version (CMakeLists.txt), so a copied command finds the file the build made.
VERSION=$(sed -n 's/^project(Verloom VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
check_versions() {
    local rel=${1#"$ROOT"/} lineno name
    while IFS=: read -r lineno name; do
        if [ "$name" = "verloom_${VERSION}_amd64.deb" ]; then
            PASSED=$((PASSED + 1))
        else
            fault "$rel:$lineno: $name is not this version's package (verloom_${VERSION}_amd64.deb)"
        fi
    done < <(grep -n -o 'verloom_[0-9][0-9.]*_amd64\.deb' "$1")
}

if [ ! -f "$ROOT/README.md" ]; then
    fault "README.md: not found in $ROOT"
else
    check_links "$ROOT/README.md"
    check_commands "$ROOT/README.md"
    check_versions "$ROOT/README.md"
fi
for doc in "$ROOT"/SECURITY.md "$ROOT"/CONTRIBUTING.md "$ROOT"/CHANGELOG.md "$ROOT"/docs/*.md; do
    [ -e "$doc" ] || continue
    check_links "$doc"
    check_versions "$doc"
done

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
