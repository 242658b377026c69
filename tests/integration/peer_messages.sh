#!/usr/bin/env bash
# Two headless workstations chat through their message windows: typing
# notices both ways, a message with a paragraph and links that arrives and is
# marked delivered by its own id, link clicks through the link policy, and
# the size limit of a message line.
set -euo pipefail
peer=$1
port=$((20000 + RANDOM % 30000))
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

start() {  # name address uid user
    mkfifo "$work/$1.in"
    "$peer" --address "$2" --port "$port" --data "$work/$1" --uid "$3" --name "$4" --no-scan \
        < "$work/$1.in" > "$work/$1.out" 2> "$work/$1.err" &
    exec {fd}> "$work/$1.in"
    eval "${1}_in=$fd"
}
wait_for() {  # file pattern
    for _ in $(seq 200); do grep -q -- "$2" "$1" && return 0; sleep 0.05; done
    echo "timed out waiting for '$2' in $1:" >&2; cat "$1" >&2; return 1
}
field() {  # file pattern field-number: a field of the last matching line
    grep -- "$2" "$1" | tail -1 | cut -d' ' -f"$3"
}

start a 127.0.0.2 11111111 "Анна"
start b 127.0.0.3 22222222 "Борис"
wait_for "$work/a.out" "^started 127.0.0.2 $port "
wait_for "$work/b.out" "^started 127.0.0.3 $port "
echo "welcome 127.0.0.3" >&"$a_in"
wait_for "$work/a.out" "^contact 22222222 Online 127.0.0.3$"
wait_for "$work/b.out" "^contact 11111111 Online 127.0.0.2$"

# Typing: A's window is open, B has none and is shown the notice.
echo "open 22222222" >&"$a_in"
wait_for "$work/a.out" "^opened 22222222 yes$"
echo "type 22222222" >&"$a_in"
wait_for "$work/b.out" "^typing 11111111$"
# And back: B opens its window and types; A's open window animates.
echo "open 11111111" >&"$b_in"
wait_for "$work/b.out" "^opened 11111111 yes$"
echo "type 11111111" >&"$b_in"
wait_for "$work/a.out" "^typing 22222222$"

# A paragraph and links, as the window encodes them.
echo 'send 22222222 Привет!\nсм. http://intranet/reports и x@y.ru' >&"$a_in"
wait_for "$work/a.out" "^sent 22222222 "
id=$(field "$work/a.out" "^sent 22222222 " 3)
wait_for "$work/b.out" "^message 11111111 $id [^ ]* Привет!\\\\nсм. http://intranet/reports и x@y.ru$"
wait_for "$work/a.out" "^delivered 22222222 $id ok$"

echo "view 22222222" >&"$a_in"
wait_for "$work/a.out" "^end$"
link=$(field "$work/a.out" "^item [0-9]* link cont http://intranet/reports$" 2)
mail=$(field "$work/a.out" "^item [0-9]* link cont x@y.ru$" 2)
echo "click 22222222 $link" >&"$a_in"
wait_for "$work/a.out" "^open http://intranet/reports$"
echo "click 22222222 $mail" >&"$a_in"
wait_for "$work/a.out" "^open mailto:x@y.ru$"
# A peer's link to a program opens the program's folder, never the program.
program=$(printf '\002file:///usr/bin/env\002' | base64 -w0)
echo "sendraw 22222222 $program" >&"$a_in"
wait_for "$work/a.out" "^sent 22222222 [0-9]* $program$"
id=$(field "$work/a.out" "^sent 22222222 [0-9]* $program$" 3)
wait_for "$work/a.out" "^delivered 22222222 $id ok$"
echo "view 22222222" >&"$a_in"
wait_for "$work/a.out" "^item [0-9]* link cont file:///usr/bin/env$"
hostile=$(field "$work/a.out" "^item [0-9]* link cont file:///usr/bin/env$" 2)
echo "click 22222222 $hostile" >&"$a_in"
wait_for "$work/a.out" "^open file:///usr/bin$"

# The largest text that fits a line arrives; one byte more is not sent.
longest=$(printf 'я%.0s' $(seq 9174))
echo "send 22222222 $longest" >&"$a_in"
wait_for "$work/a.out" "^sent 22222222 [0-9]* ////"
id=$(field "$work/a.out" "^sent 22222222 [0-9]* ////" 3)
wait_for "$work/b.out" "^message 11111111 $id "
wait_for "$work/a.out" "^delivered 22222222 $id ok$"
echo "send 22222222 ${longest}я" >&"$a_in"
wait_for "$work/a.out" "^dialog warning .*9175"
# Sent raw, such a line is refused by the receiver's reader and never shown.
echo "sendraw 22222222 $(head -c 9175 /dev/zero | tr '\0' a | base64 -w0)" >&"$a_in"
wait_for "$work/a.out" "^sent 22222222 [0-9]* YWFh"
raw=$(field "$work/a.out" "^sent 22222222 [0-9]* YWFh" 3)
echo "close 22222222" >&"$a_in"
echo "open 22222222" >&"$a_in"
wait_for "$work/a.out" "^opened 22222222 yes$"
echo "send 22222222 after" >&"$a_in"
wait_for "$work/b.out" "^message 11111111 [0-9]* YWZ0ZXI= after$"
if grep -q "^message 11111111 $raw " "$work/b.out"; then
    echo "a message too long for a line arrived" >&2; exit 1
fi
if grep -q "^delivered 22222222 $raw " "$work/a.out"; then
    echo "a message that never arrived was marked delivered" >&2; exit 1
fi

echo "quit" >&"$b_in"
echo "quit" >&"$a_in"
wait_for "$work/a.out" "^bye$"
wait_for "$work/b.out" "^bye$"
echo "peer messages ok"
