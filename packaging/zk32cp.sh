#!/bin/sh
# Starts the control panel ZK32CP of this installation in the user's working
# folder ($XDG_DATA_HOME/zk3x), prepared at the first start.
set -eu
prefix="$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)"
. "$prefix/lib/zk3x/zk3x-launch.sh"
exec "$prefix/bin/ZK32CP" "$@"
