#!/bin/sh
# Runs every test through CTest. Tests that need a real window get a display:
# when none is set, a private Xvfb is started for the run and stopped after it.
set -eu
build="${1:-build}"
xvfb_pid=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    for n in 97 98 99 100 101 102; do
        [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        DISPLAY=":$n"
        export DISPLAY
        break
    done
    # Give the server a moment to accept connections.
    i=0
    while [ $i -lt 50 ] && ! xdpyinfo >/dev/null 2>&1; do sleep 0.1; i=$((i + 1)); done
fi
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT INT TERM
# Every test run gets its own settings store and runtime folder.
scratch="$(mktemp -d)"
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" XDG_STATE_HOME="$scratch/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# Every program a test starts draws headless unless the test asks for the
# real display itself (it then unsets ZK3X_UI): windows of parallel tests
# must not meet on the one Xvfb screen.
export ZK3X_UI=headless
status=0
# Every test passes the first time, but those that drive the shared Xvfb with
# xdotool (label real-display): a click can be lost to a busy machine, so one
# of them that fails is run once more before it counts.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 -LE real-display || status=$?
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 -L real-display \
    --repeat until-pass:2 || status=$?
rm -rf "$scratch"
exit $status
