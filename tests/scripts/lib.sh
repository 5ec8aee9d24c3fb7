#!/usr/bin/env bash
# What the scripts share (scripts/lib.sh): a script that stops on a failed command says
# which and where; the Debian mirror is read from apt's sources in either file and
# format; a run that must wait for another's lock says so, then gets it.
. "$(dirname "$0")/../harness.sh"

# A stop under set -e, inside a function as outside one.
printf '#!/usr/bin/env bash\nset -eu\n. %q\nstep() { false; }\necho before\nstep\necho after\n' \
    "$ROOT/scripts/lib.sh" >"$WORK/stops.sh"
bash "$WORK/stops.sh" >"$WORK/out" 2>"$WORK/err"
check "a failed command under set -e: the script stops (status, output)" "1 before" "$? $(cat "$WORK/out")"
check "... and says which command failed, and where" 'stops.sh: stopped at line 4: "false" failed (status 1)' \
    "$(head -n 1 "$WORK/err")"

# mirror NAME CONTENT...: debian_mirror with apt's folder holding FILE=CONTENT pairs.
mirror() {
    local apt=$WORK/apt-$1
    shift
    mkdir -p "$apt/sources.list.d"
    while [ $# -gt 0 ]; do printf '%b' "$2" >"$apt/$1"; shift 2; done
    debian_mirror "$apt"
}
check "the mirror from debian.sources (deb822)" http://mirror.lab.example/debian \
    "$(mirror deb822 sources.list.d/debian.sources 'Types: deb\nURIs: http://mirror.lab.example/debian\nSuites: trixie\n\nTypes: deb\nURIs: http://security.debian.org/debian-security\n')"
check "the mirror from sources.list alone, its options skipped, the security archive not taken" \
    http://mirror.lab.example/debian \
    "$(mirror oneline sources.list 'deb http://security.debian.org/debian-security bookworm-security main\ndeb [signed-by=/k.gpg arch=amd64] http://mirror.lab.example/debian bookworm main\n')"
check "no sources: Debian's own mirror" http://deb.debian.org/debian "$(mirror none)"

# A lock another run holds: the second says it waits, then gets it once the first is done.
(
    hold_lock lock "$WORK/lock" exclusive "waits"
    : >"$WORK/held"
    sleep 2
) &
started $!
for _ in $(seq 100); do [ -e "$WORK/held" ] && break; sleep 0.05; done
bash -c ". '$ROOT/scripts/lib.sh'; hold_lock lock '$WORK/lock' exclusive 'builds'; echo got" >"$WORK/out" 2>"$WORK/err"
check "a lock held by another run: waited for, said, then got" \
    "got; lib.sh: waiting for another run on this machine, which builds ($WORK/lock)" \
    "$(cat "$WORK/out"); $(sed 's/^bash:/lib.sh:/' "$WORK/err")"
finish
