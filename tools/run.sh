#!/bin/sh
# `make run`: the main job on the embedded simulated unit.
set -eu
build="${1:-build}"
bin="$build/bin"
if [ -x "$bin/ZK3xService" ]; then
    echo "Starting ZK3xService on the simulated ZK32 unit (Ctrl+C ends it)."
    exec "$bin/ZK3xService"
fi
echo "Built programs in $bin:"
ls "$bin"
