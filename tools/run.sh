#!/bin/sh
# ZK3xService on the embedded simulated ZK32 unit (what `make run-asio`
# starts before the ASIO panel), started as a user starts it (so it
# registers itself and clients find it), with a note on how to drive it
# from another shell with zk3xctl. Ctrl+C ends it through
# its exit path, which writes the mixer settings.
set -eu
build="${1:-build}"
bin="$(cd "$build/bin" && pwd)"
server="$bin/ZK3xService"
ctl="$bin/zk3xctl"
if [ ! -x "$server" ]; then
    echo "ZK3xService is not built in $bin" >&2
    exit 1
fi
# One simulated ZK32 unit unless the caller chose others.
: "${ZK3X_SIM_UNITS=zk32:0001A2B3C4D5E6F7}"
export ZK3X_SIM_UNITS

"$server" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true' INT TERM HUP

# The first answer comes once the unit list is built and the server serves.
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do
    if [ -x "$ctl" ] && "$ctl" devices >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
    i=$((i + 1))
done
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || true
    echo "ZK3xService ended at once: another server of this user is running." >&2
    echo "Drive that one with $ctl, or end it with: $ctl terminate" >&2
    exit 1
fi

cat <<EOF
ZK3xService runs (pid $pid) on the simulated units $ZK3X_SIM_UNITS.
Units:
$("$ctl" devices 2>&1 | sed 's/^/  /')

Drive it from another shell (zk3xctl is $ctl;
PATH="$bin:\$PATH" makes it the short name):
  zk3xctl devices                       the units: index, handle, family
  zk3xctl get level 1 0                 level of line 0 (Analog In left) in dB
  zk3xctl put level 1 0 -20             set it
  zk3xctl put mute 1 12 1               mute output 1
  zk3xctl get samplerate                the driver's rate
  zk3xctl call getasiobuffersettings    step, duration, samples
  zk3xctl watch                         print notifications as they come
  zk3xctl sim panel level 0001A2B3C4D5E6F7 12 -10
                                        turn output 1 on the unit's front panel
  zk3xctl sim frames                    the AV/C frames the unit saw
  zk3xctl terminate                     end the server (Ctrl+C here does too)
'zk3xctl --help' lists everything.
EOF

status=0
wait "$pid" || status=$?
# A signal that interrupted the wait: the server is still writing its settings.
while kill -0 "$pid" 2>/dev/null; do
    wait "$pid" || status=$?
done
echo "ZK3xService ended (status $status)."
