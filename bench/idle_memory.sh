#!/usr/bin/env bash
# Start time and idle memory of the windowed program with one contact, under
# Xvfb. Builds nothing: give it the build's bin folder (default build/bin).
# Prints the time from start to a visible window and the resident memory
# after IDLE_SECONDS (10) of idleness; iptux's figures beside, where it is
# installed. Needs xvfb-run and xdotool.
set -euo pipefail

if [[ "${1:-}" != --inside-xvfb ]]; then
    bin=$(cd "${1:-build/bin}" && pwd)
    for tool in xvfb-run xdotool; do
        command -v "$tool" >/dev/null || { echo "idle_memory: $tool is missing" >&2; exit 2; }
    done
    for exe in kestrava kestrava-peer kestrava-user; do
        [[ -x "$bin/$exe" ]] || { echo "idle_memory: $bin/$exe is missing (build first)" >&2; exit 2; }
    done
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside-xvfb "$bin"
fi

bin=$2
idle=${IDLE_SECONDS:-10}
tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT

now() { date +%s.%N; }

# Seconds from START until PID has a mapped window, or "-" after 20 s.
wait_window() {
    local pid=$1 start=$2 deadline=$(($(date +%s) + 20))
    while (($(date +%s) < deadline)); do
        if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then
            awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'
            return
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    echo -n "-"
}

rss_mb() {
    awk '/^Rss:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/smaps_rollup"
}

# Shared libraries and other file mappings against anonymous memory (heap).
split_mb() {
    awk '/^Rss:/ { rss = $2 } /^Anonymous:/ { anon = $2 }
         END { printf "heap and other anonymous %.1f MB, files mapped %.1f MB", anon / 1024, (rss - anon) / 1024 }' \
        "/proc/$1/smaps_rollup"
}

# The contact: a headless workstation that greets the program once it runs.
mkdir -p "$tmp/peer" "$tmp/user"
mkfifo "$tmp/peer.in"
"$bin/kestrava-peer" --address 127.0.0.3 --data "$tmp/peer" --no-scan --name Контакт \
    <"$tmp/peer.in" >"$tmp/peer.out" 2>&1 &
pids+=($!)
exec 3>"$tmp/peer.in"

"$bin/kestrava-user" --data "$tmp/user" ensure >/dev/null

start=$(now)
"$bin/kestrava" --address 127.0.0.2 --data "$tmp/user" >"$tmp/kestrava.out" 2>&1 &
pid=$!
pids+=("$pid")
shown=$(wait_window "$pid" "$start")
echo "welcome 127.0.0.2" >&3
sleep "$idle"
if ! kill -0 "$pid" 2>/dev/null; then
    echo "idle_memory: kestrava ended early:" >&2
    cat "$tmp/kestrava.out" >&2
    exit 1
fi
rss=$(rss_mb "$pid")
split=$(split_mb "$pid")
# The figure counts only with the contact in place: the peer must list the
# program as its contact.
echo contacts >&3
sleep 0.5
grep -q "127\.0\.0\.2" "$tmp/peer.out" || { echo "idle_memory: the contact did not come up" >&2; exit 1; }
echo "kestrava: visible window after $shown s, resident after ${idle} s idle $rss MB ($split), one contact"

if command -v iptux >/dev/null; then
    export HOME=$tmp/iptux-home
    mkdir -p "$HOME"
    start=$(now)
    iptux >/dev/null 2>&1 &
    ipid=$!
    pids+=("$ipid")
    shown=$(wait_window "$ipid" "$start")
    sleep "$idle"
    if kill -0 "$ipid" 2>/dev/null; then
        echo "iptux:    visible window after $shown s, resident after ${idle} s idle $(rss_mb "$ipid") MB ($(split_mb "$ipid"))"
    else
        echo "iptux:    ended before the measurement"
    fi
fi
