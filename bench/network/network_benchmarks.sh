#!/usr/bin/env bash
# Network play's figures as markdown: the delays, one room's traffic, the relay's ceiling and
# the rooms it holds up to 10,000 connections. ARGS go to each network_bench (such as --relay
# ws://ADDRESS:PORT --relay-pid PID, for a relay across a delayed link).
#   bench/network/network_benchmarks.sh BUILD [ARGS...]
set -euo pipefail
bench="$1/bench/network_bench"
shift
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg). Delays: each client on its own"
echo "thread, through the game's NetworkHost and RelayClient, three pads and three followers a room:"
echo
"$bench" delays "$@"
echo
echo "What one room of a 4-player game sends (a host, 3 followers, 3 pads pushing every 250 to"
echo "750 ms, pings every 20 s), counted at the clients over 30 s; bytes are the messages' own:"
echo
"$bench" room "$@"
echo
echo "The relay's ceiling: hosts publishing as fast as their followers take it (each at most 256"
echo "messages ahead), the relay's processor read from /proc:"
echo
"$bench" ceiling "$@"
echo
echo "Rooms at the game's rate up to 10,000 connections (2,500 rooms), the clients in 8"
echo "processes; the delays from a write on one end to the whole message on the other:"
echo
# The relay and the clients' processes each hold thousands of sockets.
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
"$bench" load "$@"
echo
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."
