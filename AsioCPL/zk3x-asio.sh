#!/bin/sh
# Starts the ASIO latency panel of an installation in the folder the panels
# run in, where their skin pictures lie (the panel loads its background
# picture by a relative path).
set -eu
prefix="$(cd "$(dirname "$0")/.." && pwd)"
cd "$prefix/share/zk3x"
exec "$prefix/lib/zk3x/common-files/KORVEL/ZK3X/common/ZK3XAsio" "$@"
