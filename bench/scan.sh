#!/usr/bin/env bash
# Runs the scan benchmark inside a network namespace of its own whose
# loopback drops every packet sent to 127.1.0.0/16: silent addresses that
# never leave this machine. Needs root (ip netns, nftables).
set -euo pipefail
bench=${1:-build/bin/bench_scan}
ns=kestrava-bench-$$
ip netns add "$ns"
trap 'ip netns del "$ns"' EXIT
ip netns exec "$ns" ip link set lo up
ip netns exec "$ns" nft -f - <<'RULES'
table inet silent {
    chain input {
        type filter hook input priority 0;
        ip daddr 127.1.0.0/16 drop
    }
}
RULES
ip netns exec "$ns" "$bench" --in-namespace
