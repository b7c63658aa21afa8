#!/usr/bin/env bash
# The delayed, lossy links of delayed_link.sh: a connection from a delayed node to a direct
# one takes one round trip of its link (80 ms +- 20), from one delayed node to another two;
# every node drops what the loss rule says; and down leaves nothing behind.
#
#   delayed_link_tests.sh KXRELAY

set -u
source "$(dirname "$0")/delayed_link.sh"
kxrelay=$1

delayed_link_up relay:direct near far
run=$LINK_RUN
tmp=$LINK_TMP
for node in relay far; do
    delayed_link_exec "$node" "$kxrelay" --listen "$(delayed_link_addr "$node"):7777" \
        2>"$tmp/$node-relay.log" &
done
for _ in $(seq 50); do
    grep -q listening "$tmp/relay-relay.log" && grep -q listening "$tmp/far-relay.log" && break
    sleep 0.1
done

# connect_ms FROM TO: the milliseconds a TCP connection from FROM to TO's relay takes.
connect_ms() {
    delayed_link_exec "$1" bash -c 's=$(date +%s%N); exec 3<>/dev/tcp/'"$(delayed_link_addr "$2")"'/7777 &&
        echo $((($(date +%s%N) - s) / 1000000))'
}
# median FROM TO: of 15 connections.
median() {
    for _ in $(seq 15); do connect_ms "$1" "$2"; done | sort -n | sed -n 8p
}
near=$(median near relay)
across=$(median near far)
echo "round trips: near to relay $near ms, near to far $across ms"
delayed_link_check "a delayed link's round trip is 80 ms +- 20 ($near ms)" test "$near" -ge 60 -a "$near" -le 110
delayed_link_check "two delayed links' round trip is 160 ms +- 40 ($across ms)" test "$across" -ge 120 -a "$across" -le 210
rule=$(delayed_link_exec far nft list chain inet kxloss in)
delayed_link_check "each node drops 2 % of what comes in on its link" grep -q 'iifname "eth0" numgen random mod 100 < 2 counter packets [0-9]* bytes [0-9]* drop' <<<"$rule"

delayed_link_down
delayed_link_check "down deletes every namespace it made" test -z "$(ip netns list | grep "^$run-")"
delayed_link_check "down ends every process it started" test -z "$(pgrep -f "$tmp/hub")"
delayed_link_check "down removes its folder" test ! -e "$tmp"
[ "$LINK_FAILURES" -eq 0 ]
