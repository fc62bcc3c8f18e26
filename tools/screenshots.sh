#!/bin/sh
# `make screenshots`: pictures of the control panel's three pages and of the
# ASIO latency panel, on the simulated ZK32, into docs/screenshots. The
# panels run on a private Xvfb (so nothing else on the screen gets in), in
# the build's data folder, with settings of their own; everything started
# here is ended here.
set -eu
build="$(cd "${1:-build}" && pwd)"
out="${2:-docs/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
bin="$build/bin"
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "screenshots: $tool is missing" >&2; exit 1; }
done

scratch="$(mktemp -d)"
xvfb=""
panel=""
cleanup() {
    [ -n "$panel" ] && kill "$panel" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT INT TERM
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" XDG_STATE_HOME="$scratch/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export ZK3X_SIM_UNITS="zk32:0001A2B3C4D5E6F7"
unset ZK3X_UI ZK3X_SNAPSHOT

for n in 140 141 142 143 144 145 146 147 148 149; do
    [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    DISPLAY=":$n"
    export DISPLAY
    break
done
[ -n "$xvfb" ] || { echo "screenshots: no free display number" >&2; exit 1; }
i=0
while [ $i -lt 50 ] && ! xdotool getmouselocation >/dev/null 2>&1; do sleep 0.1; i=$((i + 1)); done

cd "$build/share/zk3x"
"$bin/ZK32CP" >"$scratch/panel.txt" 2>&1 &
panel=$!
sheet="$(xdotool search --sync --onlyvisible --name '^ZK32 CONTROL PANEL$' | head -n 1)"
# Let the one-second refresh read the unit once.
sleep 1.5
shot() { "$bin/window-shot" "$1" "$out/$2"; echo "$out/$2"; }
click() { xdotool mousemove --sync --window "$1" "$2" "$3" click 1; }
# Client coordinates: the tabs, and the output page's ASIO button.
click "$sheet" 700 380 # the pointer away from the controls
shot "$sheet" mixer.png
click "$sheet" 165 23
sleep 0.5
click "$sheet" 700 380
shot "$sheet" output.png
click "$sheet" 275 23
sleep 0.5
click "$sheet" 700 380
shot "$sheet" about.png
click "$sheet" 165 23
sleep 0.3
click "$sheet" 79 314
asio="$(xdotool search --sync --onlyvisible --name '^ZK31/ZK32 ASIO$' | head -n 1)"
sleep 1
xdotool mousemove --window "$asio" 190 125
sleep 0.3
shot "$asio" asio.png
xdotool key --window "$asio" Escape >/dev/null 2>&1 || true
