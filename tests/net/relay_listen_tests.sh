#!/usr/bin/env bash
# kxrelay's --listen binds the address it names and no other, seen from a second network
# namespace (delayed_link.sh's, on direct links): 127.0.0.1 and ::1 cannot be reached from
# outside, the node's own address can; an address the machine lacks and a name that does not
# resolve (the relay's namespace has no route to any name server) end it with status 2.
#
#   relay_listen_tests.sh KXRELAY

set -u
source "$(dirname "$0")/delayed_link.sh"
kxrelay=$1

delayed_link_up relay:direct outside:direct
tmp=$LINK_TMP
relay_address=$(delayed_link_addr relay)

# listen NAME ADDRESS:PORT: a kxrelay in the relay's namespace, once it says it listens.
listen() {
    delayed_link_exec relay "$kxrelay" --listen "$2" 2>"$tmp/$1.log" &
    for _ in $(seq 50); do
        grep -q listening "$tmp/$1.log" && return 0
        sleep 0.1
    done
    echo "kxrelay did not listen on $2: $(cat "$tmp/$1.log")" >&2
    return 1
}
# reaches FROM HOST PORT: a TCP connection from FROM's namespace to HOST:PORT is taken.
reaches() {
    delayed_link_exec "$1" timeout 2 bash -c "exec 3<>/dev/tcp/$2/$3" 2>/dev/null
}
unreached() { ! reaches "$@"; }
# listening PORT: the relay's namespace's listening socket on PORT, as ss shows its address.
listening() {
    delayed_link_exec relay ss -Hltn "sport = :$1" | awk '{print $4}'
}

listen loopback 127.0.0.1:7777
listen own "$relay_address:7778"
listen loopback6 "[::1]:7779"

delayed_link_check "127.0.0.1:7777 is bound to 127.0.0.1 alone ($(listening 7777))" \
    test "$(listening 7777)" = "127.0.0.1:7777"
delayed_link_check "127.0.0.1 is reached from its own namespace" reaches relay 127.0.0.1 7777
delayed_link_check "127.0.0.1's relay is not reached at the node's address" \
    unreached outside "$relay_address" 7777
delayed_link_check "the node's own address is reached from outside" \
    reaches outside "$relay_address" 7778
delayed_link_check "[::1]:7779 is bound to ::1 alone ($(listening 7779))" \
    test "$(listening 7779)" = "[::1]:7779"
delayed_link_check "::1 is reached from its own namespace" reaches relay ::1 7779
delayed_link_check "::1's relay is not reached over IPv4" unreached relay 127.0.0.1 7779

# refused NAME ADDRESS:PORT WHY: kxrelay ends with status 2, saying WHY, and never listens.
refused() {
    delayed_link_exec relay timeout 10 "$kxrelay" --listen "$2" 2>"$tmp/$1.log"
    local status=$?
    [ "$status" -eq 2 ] && grep -qF "kxrelay: cannot listen on $2: $3" "$tmp/$1.log" &&
        ! grep -q listening "$tmp/$1.log"
}
delayed_link_check "an address the machine lacks is status 2" \
    refused lacking 10.77.0.99:7780 "this machine has no address 10.77.0.99"
delayed_link_check "a name that does not resolve is status 2" \
    refused unknown no-such-relay.invalid:7781 "no address of that name"

delayed_link_down
[ "$LINK_FAILURES" -eq 0 ]
