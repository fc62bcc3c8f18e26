#!/bin/sh
# Starts the ASIO latency panel of this installation in the user's working
# folder ($XDG_DATA_HOME/zk3x), where its background picture is linked (the
# panel loads it by a relative path).
set -eu
prefix="$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)"
. "$prefix/lib/zk3x/zk3x-launch.sh"
exec "$prefix/lib/zk3x/common-files/KORVEL/ZK3X/common/ZK3XAsio" "$@"
