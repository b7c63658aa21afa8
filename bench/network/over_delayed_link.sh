#!/usr/bin/env bash
# Network play's delays across a delayed, lossy link (tests/net/delayed_link.sh: 40 ms +- 10
# each way, 2 % loss, unless LINK_* say otherwise): kxrelay in a namespace of its own on a
# direct link, network_bench's clients in another behind a delayed one, so each message from
# a host to a follower or from a pad to the host crosses the delayed link twice. As root;
# where namespaces cannot be made it says so and prints nothing else.
#   bench/network/over_delayed_link.sh BUILD
set -u
build=$(cd "$1" && pwd)
source "$(dirname "$0")/../../tests/net/delayed_link.sh"

delayed_link_up relay:direct clients
address=$(delayed_link_addr relay):7777
delayed_link_exec relay "$build/kxrelay" --listen "$address" 2>"$LINK_TMP/relay.log" &
for _ in $(seq 50); do
    grep -q listening "$LINK_TMP/relay.log" && break
    sleep 0.1
done
grep -q listening "$LINK_TMP/relay.log" || link_fail "kxrelay did not listen: $(cat "$LINK_TMP/relay.log")"

echo "The same delays across a link of ${LINK_DELAY_MS} ms +- ${LINK_JITTER_MS} each way and"
echo "${LINK_LOSS_PERCENT} % loss, crossed twice (the relay on a direct link, the clients behind the delayed one):"
echo
delayed_link_exec clients "$build/bench/network_bench" delays --relay "ws://$address"
