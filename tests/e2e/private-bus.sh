# Sourced first by the tests that need a D-Bus session of their own (a screen reader's):
# runs the test again on a private session bus (session-bus.conf) whose socket and
# runtime files lie in a folder of their own, named by VERLOOM_PRIVATE_BUS in the test run
# there; the harness removes that folder as the test ends. Without dbus-run-session the
# test runs on with VERLOOM_PRIVATE_BUS empty, and skips.
if [ -z "${VERLOOM_PRIVATE_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    VERLOOM_PRIVATE_BUS=$(mktemp -d)
    export VERLOOM_PRIVATE_BUS
    XDG_RUNTIME_DIR=$VERLOOM_PRIVATE_BUS exec dbus-run-session \
        --config-file="$(dirname "${BASH_SOURCE[0]}")/session-bus.conf" -- bash "$0" "$@"
fi
