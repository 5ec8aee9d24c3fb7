#!/usr/bin/env bash
# The harnesses that make accounts or install the package leave the machine as they found
# it when interrupted, too: HUP, INT or TERM in the middle of their work.
CARDTOOL=$1 VERLOOM_BIN=$2 INTRUDER=$3
. "$(dirname "$0")/../harness.sh"
changes_the_machine "The interrupted harnesses"
[ "$(id -u)" -eq 0 ] || { skip "interrupted harnesses: needs root"; finish; exit; }

# interrupt SIGNAL READY SCRIPT ARGS...: starts SCRIPT, waits until the command READY
# (a string for eval, with $pid the script's PID) succeeds, sends SIGNAL, and waits.
interrupt() {
    local signal=$1 ready=$2 tries=0
    shift 2
    bash "$@" >"$WORK/out" 2>&1 &
    pid=$!
    started "$pid"
    until eval "$ready" || [ "$tries" -ge 600 ]; do sleep 0.1; tries=$((tries + 1)); done
    check "$signal: the harness got under way" yes "$(eval "$ready" && echo yes)"
    kill "-$signal" "$pid"
    wait "$pid"
}

for signal in HUP INT TERM; do
    interrupt "$signal" 'getent passwd "vl${pid}b" >/dev/null' \
        "$(dirname "$0")/accounts.sh" "$CARDTOOL" "$VERLOOM_BIN" "$INTRUDER"
    check "$signal to the accounts suite: its accounts and group removed" "" \
        "$(getent passwd | grep "^vl$pid"; getent group | grep "^vl$pid")"
done

if dpkg-query -W -f='${Status}' verloom 2>/dev/null | grep -q 'install ok' || [ -e /opt/ostrel ]; then
    skip "the package test interrupted: verloom is installed on this machine already"
else
    group_existed=$(getent group ostrel >/dev/null && echo yes)
    interrupt TERM 'dpkg-query -W -f="\${Status}" verloom 2>/dev/null | grep -q "install ok"' \
        "$(dirname "$0")/../e2e/debian-package.sh"
    check "TERM to the package test: the package purged" "" \
        "$(dpkg-query -W -f='${Status}' verloom 2>/dev/null | grep installed)"
    check "TERM to the package test: nothing left in /opt/ostrel or /var/lib/ostrel" no \
        "$([ -e /opt/ostrel ] || [ -e /var/lib/ostrel ] && echo yes || echo no)"
    check "TERM to the package test: its accounts removed" "" "$(getent passwd | grep "^vl$pid")"
    [ -z "$group_existed" ] && check "TERM to the package test: the group ostrel removed" "" "$(getent group ostrel)"
fi

finish
