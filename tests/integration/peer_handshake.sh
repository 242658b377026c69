#!/usr/bin/env bash
# Two headless workstations driven through their console: a line sent with
# the line tool and netcat is printed, one greets the other, both list each
# other as contacts, then one quits and the other sees it go off-line.
set -euo pipefail
peer=$1
line_tool=$2
port=$((20000 + RANDOM % 30000))
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

start() {  # name address uid user group
    mkfifo "$work/$1.in"
    "$peer" --address "$2" --port "$port" --data "$work/$1" --uid "$3" --name "$4" --group "$5" --no-scan \
        < "$work/$1.in" > "$work/$1.out" 2> "$work/$1.err" &
    exec {fd}> "$work/$1.in"
    eval "${1}_in=$fd"
}
wait_for() {  # file pattern
    for _ in $(seq 200); do grep -q -- "$2" "$1" && return 0; sleep 0.05; done
    echo "timed out waiting for '$2' in $1:" >&2; cat "$1" >&2; return 1
}

start a 127.0.0.2 11111111 "Анна" "Бухгалтерия"
start b 127.0.0.3 22222222 "Борис" "Склад"
wait_for "$work/a.out" "^started 127.0.0.2 $port 11111111 "
wait_for "$work/b.out" "^started 127.0.0.3 $port 22222222 "

for to in 127.0.0.2 127.0.0.3; do
    printf '0:12345678:99999990:Nothing\n' | "$line_tool" encode | nc -q 1 -s 127.0.0.9 "$to" "$port"
done
wait_for "$work/a.out" "^line 127.0.0.9 0:12345678:99999990:Nothing$"
wait_for "$work/b.out" "^line 127.0.0.9 0:12345678:99999990:Nothing$"

echo "welcome 127.0.0.3" >&"$a_in"
wait_for "$work/a.out" "^contact 22222222 Online 127.0.0.3$"
wait_for "$work/b.out" "^contact 11111111 Online 127.0.0.2$"
wait_for "$work/a.out" "^line 127.0.0.3 11111111:[0-9]*:22222222:AboutUser:"

echo "contacts" >&"$a_in"
wait_for "$work/a.out" "^end$"
grep -q "$(printf '^22222222\tOnline\t127.0.0.3\tБорис\tСклад\t\t-$')" "$work/a.out"

echo "status Busy" >&"$b_in"
wait_for "$work/a.out" "^contact 22222222 Busy 127.0.0.3$"
echo "status Locked" >&"$b_in"
wait_for "$work/b.out" "^error status must be"

echo "quit" >&"$b_in"
wait_for "$work/b.out" "^bye$"
wait_for "$work/a.out" "^contact 22222222 Offline 127.0.0.3$"
echo "quit" >&"$a_in"
wait_for "$work/a.out" "^bye$"
echo "peer handshake ok"
