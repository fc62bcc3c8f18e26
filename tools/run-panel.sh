#!/bin/sh
# `make run`: the control panel ZK32CP on the embedded simulated ZK32 unit,
# started as a user starts it, in the folder that holds the skin pictures.
# The panel starts the server itself when none runs (the server then ends
# once the panel has gone); one that runs already is used and stays.
# Without a display the panel draws headless, writes a picture of its sheet
# and ends; the picture's path is printed.
set -eu
build="$(cd "${1:-build}" && pwd)"
bin="$build/bin"
share="$build/share/zk3x"
panel="$bin/ZK32CP"
if [ ! -x "$panel" ]; then
    echo "ZK32CP is not built in $bin" >&2
    exit 1
fi
# One simulated ZK32 unit unless the caller chose others; a server the
# panel starts takes it from the panel's environment.
: "${ZK3X_SIM_UNITS=zk32:0001A2B3C4D5E6F7}"
export ZK3X_SIM_UNITS
# The panel saves scenes into Scenes/ of its folder but never makes it.
mkdir -p "$share/Scenes"
cd "$share"

if [ -n "${DISPLAY:-}" ] && { ! command -v xdpyinfo >/dev/null 2>&1 || xdpyinfo >/dev/null 2>&1; }; then
    echo "ZK32CP runs on $DISPLAY; close it with its close box or the tray icon's Exit."
    exec "$panel"
fi

snapshot="$build/zk32cp.png"
rm -f "$snapshot"
ZK3X_UI=headless ZK3X_SNAPSHOT="$snapshot" "$panel"
if [ -f "$snapshot" ]; then
    echo "No display: a picture of the control panel is in $snapshot"
else
    echo "No display, and the control panel wrote no picture." >&2
    exit 1
fi
