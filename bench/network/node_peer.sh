#!/usr/bin/env bash
# The relay's ceiling and rooms (network_bench's ceiling and load) through its peer, a relay
# of the same messages on node's ws package (node_relay/relay.js, ws pinned in its lockfile),
# given the same load by the same clients, as markdown.
#   bench/network/node_peer.sh BUILD
set -euo pipefail
bench="$1/bench/network_bench"
here=$(cd "$(dirname "$0")" && pwd)
(cd "$here/node_relay" && npm ci --no-audit --no-fund --loglevel=error >&2)
log=$(mktemp)
node "$here/node_relay/relay.js" 0 2>"$log" &
relay=$!
trap 'kill $relay 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 50); do
    grep -q listening "$log" && break
    sleep 0.1
done
url=$(sed -n 's|^listening on \(ws://127\.0\.0\.1:[0-9]*\)/$|\1|p' "$log")
[ -n "$url" ] || { echo "node_peer: the node relay did not listen: $(cat "$log")" >&2; exit 1; }
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg). The node relay's ceiling:"
echo
"$bench" ceiling --relay "$url" --relay-pid "$relay"
echo
echo "The node relay's rooms at the game's rate:"
echo
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
"$bench" load --relay "$url" --relay-pid "$relay"
echo
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."
