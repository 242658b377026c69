#!/usr/bin/env bash
# Two headless workstations exchange a set of files through their console:
# an empty file, a binary one and one with a Cyrillic name, first accepted by
# hand, then received automatically into a dated sub-folder; the copies are
# byte-identical and their CRCs match. A file-data line nobody asked for
# leaves no file, and the line tool reads back the header it carried.
set -euo pipefail
peer=$1
line_tool=$2
port=$((20000 + RANDOM % 30000))
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

start() {  # name address uid
    mkfifo "$work/$1.in"
    "$peer" --address "$2" --port "$port" --data "$work/$1" --uid "$3" --no-scan \
        < "$work/$1.in" > "$work/$1.out" 2> "$work/$1.err" &
    exec {fd}> "$work/$1.in"
    eval "${1}_in=$fd"
}
wait_for() {  # file pattern [count]
    for _ in $(seq 600); do
        [ "$(grep -c -- "$2" "$1" || true)" -ge "${3:-1}" ] && return 0
        sleep 0.05
    done
    echo "timed out waiting for '$2' in $1:" >&2; cat "$1" >&2; return 1
}

start a 127.0.0.2 11111111
start b 127.0.0.3 22222222
wait_for "$work/a.out" "^started 127.0.0.2 $port 11111111 "
wait_for "$work/b.out" "^started 127.0.0.3 $port 22222222 "
echo "welcome 127.0.0.3" >&"$a_in"
wait_for "$work/a.out" "^contact 22222222 Online 127.0.0.3$"
wait_for "$work/b.out" "^contact 11111111 Online 127.0.0.2$"

mkdir -p "$work/outbox"
: > "$work/outbox/empty.dat"
head -c 300000 /dev/urandom > "$work/outbox/binary.bin"
printf 'Итого: 42\n' > "$work/outbox/Отчёт за март.txt"
set_of_files="$work/outbox/empty.dat|$work/outbox/binary.bin|$work/outbox/Отчёт за март.txt"

# By hand, without a sub-folder.
echo "offer 22222222 $set_of_files" >&"$a_in"
wait_for "$work/b.out" "^file-offer 11111111 3 300015 empty.dat$"
echo "accept nosub" >&"$b_in"
wait_for "$work/b.out" "^receive-state 11111111 completed$"
wait_for "$work/a.out" "^send-state 22222222 completed$"
folder="$work/b/22222222/RcvdFiles/11111111"
for f in empty.dat binary.bin "Отчёт за март.txt"; do
    cmp "$work/outbox/$f" "$folder/$f"
    crc=$("$line_tool" crc32 "$work/outbox/$f")
    grep -q "^file-received 11111111 $(stat -c %s "$work/outbox/$f") $crc ok $folder/$f$" "$work/b.out"
done

# Automatically, into a folder named by the time of the reception.
echo "prs 11111111 AutoReceiveFiles=1 FilesInSubfolders=1" >&"$b_in"
wait_for "$work/b.out" "^prs 11111111 saved$"
echo "offer 22222222 $set_of_files" >&"$a_in"
wait_for "$work/b.out" "^receive-state 11111111 completed$" 2
dated=$(find "$folder" -mindepth 1 -maxdepth 1 -type d -name '????.??.??__??.??.??')
[ -n "$dated" ]
for f in empty.dat binary.bin "Отчёт за март.txt"; do cmp "$work/outbox/$f" "$dated/$f"; done

# Data nobody asked for: refused, nothing written, the connection closed.
# The contacts file may still be written meanwhile; received files go below RcvdFiles.
before=$(find "$work/b/22222222/RcvdFiles" | sort)
printf '22222222:11111111:3:5:0:intruder.txt\n' | "$line_tool" file-line > "$work/header"
cat "$work/header" - <<< "hello" | nc -q 1 -s 127.0.0.2 127.0.0.3 "$port" || true
wait_for "$work/b.out" "^file-refused 127.0.0.2 unexpected$"
[ "$before" = "$(find "$work/b/22222222/RcvdFiles" | sort)" ]
[ -z "$(find "$work/b" -name '*intruder*')" ]
[ "$("$line_tool" file-line --decode < "$work/header")" = "22222222:11111111:3:5:0:intruder.txt" ]

echo "quit" >&"$a_in"
echo "quit" >&"$b_in"
wait_for "$work/a.out" "^bye$"
wait_for "$work/b.out" "^bye$"
echo "peer files ok"
