# shellcheck shell=bash
# A network of network namespaces whose links delay and lose packets, for tests to source
# (bash). Each node is a namespace of its own with one interface, eth0, at 10.77.0.N on one
# bridge; a delayed node's link passes through a VDE hub and wirefilter, which delay each
# frame LINK_DELAY_MS +- LINK_JITTER_MS both ways (the kernel here has no netem), and every
# node drops LINK_LOSS_PERCENT of the packets that come in on eth0 (nftables). A frame from
# one delayed node to another crosses two delayed links.
#
#   source tests/net/delayed_link.sh
#   delayed_link_up relay:direct host pad     # or exits 77 where namespaces cannot be made
#   delayed_link_exec pad some-command ...    # runs it in pad's namespace
#   delayed_link_addr relay                   # 10.77.0.1
#   delayed_link_dropped pad                  # packets pad's nftables dropped so far
#   delayed_link_down                         # also run by the EXIT trap it sets
#   delayed_link_check WHAT COMMAND...        # "ok: WHAT", or "FAILED: WHAT" counted in
#                                             # LINK_FAILURES
#
# Every name it makes is unique to the run (the namespaces are kxl<pid><random>-NAME; the
# links, taps and bridges live inside them), so runs in parallel do not meet. Down ends
# every process in those namespaces, deletes them and removes its folder.

LINK_DELAY_MS=${LINK_DELAY_MS:-40}
LINK_JITTER_MS=${LINK_JITTER_MS:-10}
LINK_LOSS_PERCENT=${LINK_LOSS_PERCENT:-2}
LINK_SKIP_STATUS=77

LINK_RUN=
LINK_TMP=
LINK_NAMES=()
declare -A LINK_NS=()
declare -A LINK_INDEX=()

LINK_FAILURES=0
delayed_link_check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        LINK_FAILURES=$((LINK_FAILURES + 1))
    fi
}

link_fail() {
    echo "delayed_link: $*" >&2
    exit 1
}

# Exits with the skip status, saying why, where this process cannot make namespaces.
link_require_namespaces() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "delayed_link: SKIP: network namespaces need root (CAP_NET_ADMIN)" >&2
        exit $LINK_SKIP_STATUS
    fi
    local probe="kxl$$probe$RANDOM"
    if ! ip netns add "$probe" 2>/dev/null; then
        echo "delayed_link: SKIP: cannot make a network namespace (no CAP_NET_ADMIN here)" >&2
        exit $LINK_SKIP_STATUS
    fi
    ip netns del "$probe"
    local tool
    for tool in nft vde_switch wirefilter setsid; do
        command -v "$tool" >/dev/null ||
            link_fail "$tool is missing: run scripts/install-deps.sh test (nftables, vde-switch, vde-wirefilter)"
    done
}

delayed_link_addr() { echo "10.77.0.${LINK_INDEX[$1]}"; }
link_mac() { printf '02:6b:78:00:00:%02x' "$1"; }

delayed_link_exec() {
    local name=$1
    shift
    ip netns exec "${LINK_NS[$name]}" "$@"
}

delayed_link_dropped() {
    delayed_link_exec "$1" nft list chain inet kxloss in |
        sed -n 's/.* counter packets \([0-9]*\) bytes .*/\1/p'
}

# The hub and the wirefilter between node number `i`'s link and the network's bridge: the
# link goes on a bridge of its own with tap A, which the hub serves; wirefilter joins the
# hub to tap B, on the network's bridge.
link_delay() {
    local i=$1 net=$LINK_NET dir="$LINK_TMP/hub$1"
    ip -n "$net" link add "bl$i" type bridge
    ip -n "$net" tuntap add dev "ta$i" mode tap
    ip -n "$net" tuntap add dev "tb$i" mode tap
    ip -n "$net" link set "v$i" master "bl$i"
    ip -n "$net" link set "ta$i" master "bl$i"
    ip -n "$net" link set "tb$i" master br0
    local dev
    for dev in "bl$i" "ta$i" "tb$i"; do ip -n "$net" link set "$dev" up; done
    mkdir "$dir"
    ip netns exec "$net" vde_switch --daemon --hub --tap "ta$i" --sock "$dir" \
        </dev/null >"$LINK_TMP/hub$i.log" 2>&1 || link_fail "vde_switch did not start: $(cat "$LINK_TMP/hub$i.log")"
    # wirefilter reads commands on its standard input and ends at its end: it gets one that
    # never ends. (Through dpipe it would damage packets.)
    ip netns exec "$net" setsid -f sh -c \
        "sleep infinity | exec wirefilter -v '$dir:tap://tb$i' -d $LINK_DELAY_MS+$LINK_JITTER_MS" \
        </dev/null >"$LINK_TMP/wirefilter$i.log" 2>&1
}

# delayed_link_up NAME[:direct]...: a node for each NAME, delayed unless :direct.
delayed_link_up() {
    link_require_namespaces
    LINK_RUN="kxl$$$RANDOM"
    LINK_TMP=$(mktemp -d "/tmp/$LINK_RUN.XXXXXX")
    trap delayed_link_down EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    LINK_NET="$LINK_RUN-net"
    ip netns add "$LINK_NET" || link_fail "cannot make the namespace $LINK_NET"
    ip -n "$LINK_NET" link set lo up
    ip -n "$LINK_NET" link add br0 type bridge
    ip -n "$LINK_NET" link set br0 up
    local node name i=0
    for node in "$@"; do
        i=$((i + 1))
        name=${node%%:*}
        LINK_NAMES+=("$name")
        LINK_INDEX[$name]=$i
        LINK_NS[$name]="$LINK_RUN-$name"
        local ns=${LINK_NS[$name]}
        ip netns add "$ns" || link_fail "cannot make the namespace $ns"
        ip -n "$ns" link set lo up
        ip -n "$LINK_NET" link add "v$i" type veth peer name eth0 netns "$ns"
        ip -n "$ns" link set eth0 address "$(link_mac $i)"
        ip -n "$ns" addr add "10.77.0.$i/24" dev eth0
        ip -n "$ns" link set eth0 up
        if [ "$node" = "$name:direct" ]; then
            ip -n "$LINK_NET" link set "v$i" master br0
        else
            link_delay $i
        fi
        ip -n "$LINK_NET" link set "v$i" up
        ip netns exec "$ns" nft -f - <<EOF || link_fail "nftables refused the loss rule"
table inet kxloss {
    chain in {
        type filter hook prerouting priority -300; policy accept;
        iifname "eth0" numgen random mod 100 < $LINK_LOSS_PERCENT counter drop
    }
}
EOF
    done
    # ARP would cross the delayed, lossy links too: every node knows every other's address.
    local from to
    for from in "${LINK_NAMES[@]}"; do
        for to in "${LINK_NAMES[@]}"; do
            [ "$from" = "$to" ] && continue
            ip -n "${LINK_NS[$from]}" neigh replace "$(delayed_link_addr "$to")" \
                lladdr "$(link_mac "${LINK_INDEX[$to]}")" dev eth0 nud permanent
        done
    done
    # Up once each node reaches the first: a connection to a port nothing listens on there
    # is refused at once, where a link not yet passing frames leaves it waiting.
    local first=${LINK_NAMES[0]} tries
    for name in "${LINK_NAMES[@]:1}"; do
        for tries in $(seq 30); do
            delayed_link_exec "$name" timeout 1 bash -c \
                "exec 3<>/dev/tcp/$(delayed_link_addr "$first")/9" 2>&1 | grep -q refused && break
            [ "$tries" -eq 30 ] && link_fail "$name does not reach $first"
        done
    done
}

delayed_link_down() {
    [ -n "$LINK_RUN" ] || return 0
    local ns pid
    for ns in $(ip netns list | sed -n "s/^\($LINK_RUN-[^ ]*\).*/\1/p"); do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null; done
    done
    sleep 0.2
    for ns in $(ip netns list | sed -n "s/^\($LINK_RUN-[^ ]*\).*/\1/p"); do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
        ip netns del "$ns"
    done
    rm -rf "$LINK_TMP"
    LINK_RUN=
}
