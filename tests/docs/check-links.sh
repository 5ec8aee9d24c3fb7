#!/usr/bin/env bash
# The documents' links, commands and versions:
#  - every relative Markdown link or image in README.md, SECURITY.md, CONTRIBUTING.md,
#    CHANGELOG.md and docs/*.md leads to a file, and a link to a heading (#...) of a
#    Markdown file to a heading there;
#  - every repository script (scripts/..., bench/..., packaging/...) that a shell code
#    block of README.md or docs/*.md runs exists and is executable;
#  - every ```sh, ```bash and ```shell block of README.md, SECURITY.md, CONTRIBUTING.md
#    and docs/*.md parses (`bash -n`), so a reader who copies it gets no syntax error;
#    blocks of cmd (bat) and PowerShell are not shell and are left alone;
#  - every version written in code in those files is this version. "In code" is a fenced
#    code block or a `code span`: what a reader copies, types or compares with what a PC
#    shows. A version is three numbers, as in 1.2.3 or verloom_1.2.3_amd64.deb (a fourth
#    part may follow: 1.2.3.0, the program's file version, with 0); one that goes on with
#    +, ~ or - (a Debian revision, such as Qt's 6.8.2+dfsg-9) or follows a letter, digit,
#    dot or - is another package's and not checked. Prose is not checked: there a version
#    may speak of an older release ("in 1.2.0, 28.0 s") or name another program's ("Qt
#    6.8.2"). So a page that names an older Verloom to copy or compare must say it in
#    prose, and each release bump shows every command and example still to update.
#    CHANGELOG.md, the history, is not checked for versions;
#  - the code map of docs/development.md names every file git tracks, and nothing else.
# The project's version is the one of `project(Verloom VERSION x.y.z ...)` in
# CMakeLists.txt.
#   check-links.sh [ROOT]   ROOT: the repository (default: the one holding this script)
# Names each fault with its file and line; ends with "N passed, M failed"; exits 1 when
# anything failed.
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

# anchors FILE: prints the anchor of each heading of FILE, as GitHub makes it: the text
# in lower case, without its punctuation (but - and _), blanks made -.
anchors() {
    awk '
        /^[ \t]*(```|~~~)/ { fenced = !fenced; next }
        fenced || !/^#+[ \t]/ { next }
        {
            text = tolower($0)
            sub(/^#+[ \t]+/, "", text)
            gsub(/[^a-z0-9 _-]/, "", text)
            gsub(/ /, "-", text)
            print text
        }' "$1"
}

# check_links FILE: each relative link of FILE leads to a file or folder.
check_links() {
    local file=$1 rel=${1#"$ROOT"/} dir lineno target path
    dir=$(dirname "$file")
    while IFS=$'\t' read -r lineno target; do
        case $target in
        http://* | https://* | mailto:* | '') continue ;;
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
        [ "${target:0:1}" = '#' ] && path=$file
        if [ ! -e "$path" ]; then
            fault "$rel:$lineno: the link \"$target\" leads to no file"
        elif [[ $target == *'#'* && $path == *.md ]] && ! anchors "$path" | grep -qxF -- "${target#*#}"; then
            fault "$rel:$lineno: the link \"$target\" leads to no heading of ${path#"$ROOT"/}"
        else
            PASSED=$((PASSED + 1))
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

VERSION=$(sed -n 's/^project(Verloom VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
[ -n "$VERSION" ] || fault "CMakeLists.txt: no project(Verloom VERSION x.y.z) line"

# code_versions FILE: prints "LINE<TAB>VERSION" for each version written in a code block
# or a code span of FILE (see the header for what counts as a version).
code_versions() {
    awk '
        function versions(text,    rest, v, before, after) {
            rest = text
            while (match(rest, /[0-9]+\.[0-9]+\.[0-9]+(\.[0-9]+)?/)) {
                v = substr(rest, RSTART, RLENGTH)
                before = RSTART > 1 ? substr(rest, RSTART - 1, 1) : ""
                after = substr(rest, RSTART + RLENGTH, 1)
                rest = substr(rest, RSTART + RLENGTH)
                if (before ~ /[A-Za-z0-9.-]/ || after ~ /[A-Za-z0-9+~-]/)
                    continue
                print NR "\t" v
            }
        }
        /^[ \t]*(```|~~~)/ { fenced = !fenced; next }
        fenced { versions($0); next }
        {
            line = $0
            while (match(line, /`[^`]+`/)) {
                span = substr(line, RSTART, RLENGTH)
                line = substr(line, RSTART + RLENGTH)
                versions(span) # match() in it moves RSTART and RLENGTH
            }
        }' "$1"
}

# check_versions FILE: each version in the code of FILE is the project's (x.y.z, or the
# file version x.y.z.0).
check_versions() {
    local rel=${1#"$ROOT"/} lineno version
    while IFS=$'\t' read -r lineno version; do
        if [ "$version" = "$VERSION" ] || [ "$version" = "$VERSION.0" ]; then
            PASSED=$((PASSED + 1))
        else
            fault "$rel:$lineno: $version in code is not this version ($VERSION, from CMakeLists.txt); another release is named in prose"
        fi
    done < <(code_versions "$1")
}

# check_shell FILE: each ```sh, ```bash or ```shell block of FILE parses with bash -n.
check_shell() {
    local file=$1 rel=${1#"$ROOT"/} lineno=0 line inside=0 info="" start=0 block="" message at
    local fence='^[[:space:]]*(```|~~~)[[:space:]]*([A-Za-z0-9_+-]*)'
    while IFS= read -r line || [ -n "$line" ]; do
        lineno=$((lineno + 1))
        if [[ $line =~ $fence ]]; then
            if [ $inside -eq 0 ]; then
                inside=1 info=${BASH_REMATCH[2]} start=$lineno block=""
                continue
            fi
            inside=0
            case $info in
            sh | bash | shell) ;;
            *) continue ;;
            esac
            if message=$(bash -n 2>&1 <<<"$block"); then
                PASSED=$((PASSED + 1))
            else
                # bash names the block's own line: "bash: line N: ..."
                at=$(sed -n 's/^[^:]*: line \([0-9]*\):.*/\1/p' <<<"$message" | head -n 1)
                fault "$rel:$((start + ${at:-0})): the $info block that begins on line $start does not parse: $(head -n 1 <<<"$message" | sed 's/^[^:]*: line [0-9]*: //')"
            fi
            continue
        fi
        [ $inside -eq 1 ] && block+=$line$'\n'
    done <"$file"
    [ $inside -eq 0 ] || fault "$rel:$start: a code block that never ends"
}

# check_code_map: every file git tracks is named in the code map of docs/development.md
# (in the first cell of a row that is no folder's heading, as a path, a glob or a folder
# ending in /), and every path named there is tracked. Without a repository (a copy in a
# Debian root) there is nothing to compare with.
check_code_map() {
    local patterns tracked item
    tracked=$(git -C "$ROOT" ls-files 2>/dev/null) && [ -n "$tracked" ] || return 0
    patterns=$(awk '/^## Code map/ {on = 1; next} on && /^## / {exit} on && /^\| / && !/^\| \*\*/ {print}' \
        "$ROOT/docs/development.md" | cut -d'|' -f2 | grep -o '`[^`]*`' | tr -d '`')
    while read -r item; do
        if any_match "$patterns" "$item" file; then PASSED=$((PASSED + 1)); else fault "docs/development.md: the code map names no $item"; fi
    done <<<"$tracked"
    while read -r item; do
        any_match "$tracked" "$item" pattern || fault "docs/development.md: the code map names $item, which git does not track"
    done <<<"$patterns"
}
# any_match LINES ITEM file|pattern: whether a pattern of LINES matches the file ITEM, or
# the pattern ITEM matches a file of LINES (a pattern ending in / matches what is under it).
any_match() {
    local line pattern file
    while read -r line; do
        if [ "$3" = file ]; then pattern=$line file=$2; else pattern=$2 file=$line; fi
        case $pattern in
        */) [[ $file == "$pattern"* ]] && return 0 ;;
        *) [[ $file == $pattern ]] && return 0 ;;
        esac
    done <<<"$1"
    return 1
}

[ -f "$ROOT/README.md" ] || fault "README.md: not found in $ROOT"
check_code_map
for doc in "$ROOT"/README.md "$ROOT"/SECURITY.md "$ROOT"/CONTRIBUTING.md "$ROOT"/CHANGELOG.md "$ROOT"/docs/*.md; do
    [ -e "$doc" ] || continue
    check_links "$doc"
    [ "$doc" = "$ROOT/CHANGELOG.md" ] && continue
    check_shell "$doc"
    check_versions "$doc"
    case $doc in
    "$ROOT"/README.md | "$ROOT"/docs/*) check_commands "$doc" ;;
    esac
done

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
