#!/usr/bin/env bash
# A receiving workstation killed with SIGKILL at random moments while a
# stream of messages arrives, over several rounds: after each restart every
# message whose delivery report the sender saw is in the receiver's history,
# and the history file is sound at once (its header leads through whole
# records to the file's end), as another program reading it would need.
set -euo pipefail
peer=$1
rounds=${2:-5}
port=$((20000 + RANDOM % 30000))
work=$(mktemp -d)
trap 'rm -f "$work/streaming"; kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null; rm -rf "$work"' EXIT

start() {  # name address uid user
    rm -f "$work/$1.in"
    mkfifo "$work/$1.in"
    "$peer" --address "$2" --port "$port" --data "$work/$1" --uid "$3" --name "$4" --no-scan \
        < "$work/$1.in" >> "$work/$1.out" 2>> "$work/$1.err" &
    eval "${1}_pid=$!"
    exec {fd}> "$work/$1.in"
    eval "${1}_in=$fd"
}
wait_for() {  # file pattern [count]: until the pattern matches count lines
    for _ in $(seq 400); do
        [ "$(grep -c -- "$2" "$1")" -ge "${3:-1}" ] && return 0
        sleep 0.05
    done
    echo "timed out waiting for '$2' in $1:" >&2; tail -20 "$1" >&2; return 1
}
u64() { od -An -t d8 -j "$2" -N 8 "$1" | tr -d ' '; }
u16() { od -An -t u2 -j "$2" -N 2 "$1" | tr -d ' '; }
# Whether a contact's history file is sound on disk: the non-zero header
# slots are a chain of whole records that ends where the file ends.
sound() {  # file
    local file=$1 size prev=-1 count=0 offset length
    size=$(stat -c %s "$file")
    for slot in $(seq 0 19); do
        offset=$(u64 "$file" $((8 * slot)))
        [ "$offset" = 0 ] && { [ "$prev" = -1 ] && continue || return 1; }
        if [ "$prev" = -1 ]; then
            [ "$slot" = 0 ] || [ "$offset" = 160 ] || return 1
        else
            [ "$offset" = "$prev" ] || return 1
        fi
        length=$(u16 "$file" $((offset + 5)))
        prev=$((offset + 7 + length - length % 16 + 16))
        count=$((count + 1))
    done
    [ "$count" -gt 0 ] && [ "$prev" = "$size" ]
}

start a 127.0.0.2 11111111 "Анна"
start b 127.0.0.3 22222222 "Борис"
wait_for "$work/a.out" "^started 127.0.0.2 $port "
wait_for "$work/b.out" "^started 127.0.0.3 $port "
echo "welcome 127.0.0.3" >&"$a_in"
wait_for "$work/a.out" "^contact 22222222 Online 127.0.0.3$"
wait_for "$work/b.out" "^contact 11111111 Online 127.0.0.2$"
echo "save" >&"$b_in"
wait_for "$work/b.out" "^saved "

history="$work/b/22222222/History/11111111.hst"
n=0
for round in $(seq "$rounds"); do
    # The stream: a message every few milliseconds while the flag is there.
    touch "$work/streaming"
    (
        while [ -e "$work/streaming" ]; do
            n=$((n + 1))
            echo "send 22222222 round $round message $n" >&"$a_in"
            sleep 0.002
        done
    ) &
    streamer=$!
    # Killed at a random moment once this round's messages are being answered.
    delivered=$(grep -c "^delivered 22222222 " "$work/a.out" || true)
    wait_for "$work/a.out" "^delivered 22222222 " $((delivered + 1))
    sleep "$(printf '0.%03d' $((RANDOM % 900)))"
    # A receiver that already ended by itself (a sanitizer build stops at a
    # report) is as good as killed: what counts is what it had stored.
    kill -9 "$b_pid" 2>/dev/null || true
    wait "$b_pid" 2>/dev/null || true
    rm -f "$work/streaming"
    wait "$streamer" || true
    sleep 0.3  # reports already on their way reach A

    # What A saw acknowledged, as the texts it sent.
    { grep "^delivered 22222222 [^ ]* ok$" "$work/a.out" || true; } | cut -d' ' -f3 | LC_ALL=C sort -u > "$work/acked"
    { grep "^sent 22222222 " "$work/a.out" || true; } | cut -d' ' -f3,4 | LC_ALL=C sort -k1,1 > "$work/sent"
    LC_ALL=C join "$work/acked" "$work/sent" | cut -d' ' -f2 | LC_ALL=C sort -u > "$work/must"
    acked=$(wc -l < "$work/must")
    [ "$acked" -gt 0 ] || { echo "round $round: nothing was acknowledged" >&2; exit 1; }

    start b 127.0.0.3 22222222 "Борис"
    wait_for "$work/b.out" "^started 127.0.0.3 $port " $((round + 1))
    ends=$(grep -c "^end " "$work/b.out" || true)
    echo "history 11111111 0" >&"$b_in"
    wait_for "$work/b.out" "^end " $((ends + 1))
    if [ "$(grep "^end " "$work/b.out" | tail -1)" = "end -1" ]; then
        echo "round $round: the history could not be read" >&2; exit 1
    fi
    # The last reply's records, as Base64 texts.
    awk -v want=$((ends + 1)) '/^end /{n++; next} n==want-1 && /^record /{print $7}' "$work/b.out" | LC_ALL=C sort -u \
        > "$work/stored"
    missing=$(LC_ALL=C comm -23 "$work/must" "$work/stored" | wc -l)
    if [ "$missing" -ne 0 ]; then
        echo "round $round: $missing of $acked acknowledged messages are not in the history" >&2; exit 1
    fi
    ok=no
    for _ in $(seq 40); do sound "$history" && { ok=yes; break; }; sleep 0.05; done
    [ "$ok" = yes ] || { echo "round $round: the history file is not sound after the restart" >&2; exit 1; }
    echo "round $round: $acked acknowledged, all stored"
done

echo quit >&"$a_in"
echo quit >&"$b_in"
wait_for "$work/a.out" "^bye$"
wait_for "$work/b.out" "^bye$"
echo "peer_history_kill: ok"
