#!/usr/bin/env bash
# Runs a command on a virtual X server of its own:
#   with-own-x-server.sh COMMAND [ARGS...]
# For programs that read the screen, or whose windows must not lie over those of programs that do,
# while other tests run beside them on the shared display. The server picks a free display itself
# and names it once it accepts clients, so tests that start at once never race for one; it does not
# reset between the test's clients (Xvfb resets when its last client leaves, dropping one that
# connects meanwhile).
set -uo pipefail
work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
server=$!
cleanup() {
    kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb did not start:"; cat "$work/xvfb.log"
        exit 1
    fi
    sleep 0.1
done
if ! grep -q '^[0-9][0-9]*$' "$work/display"; then
    echo "Xvfb named no display within 30 s"
    exit 1
fi

DISPLAY=":$(cat "$work/display")" "$@"
