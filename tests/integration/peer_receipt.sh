#!/usr/bin/env bash
# Two headless workstations, then a third: a message with its delivery report
# and the arrival mode, an automatic answer while away by idle time, a word
# filter that refuses a message and marks it banned at the sender, an
# anecdote, and a message from a UID that is not yet a contact, taken and
# acknowledged once its handshake is done.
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
sent_id() {  # file uid count: the id of the count-th message sent to the uid
    for _ in $(seq 200); do
        [ "$(grep -c "^sent $2 " "$1")" -ge "$3" ] && { grep "^sent $2 " "$1" | sed -n "$3p" | cut -d' ' -f3; return 0; }
        sleep 0.05
    done
    echo "no message $3 sent to $2" >&2; return 1
}

start a 127.0.0.2 11111111 "Анна"
start b 127.0.0.3 22222222 "Борис"
wait_for "$work/a.out" "^started 127.0.0.2 $port "
wait_for "$work/b.out" "^started 127.0.0.3 $port "
echo "welcome 127.0.0.3" >&"$a_in"
wait_for "$work/a.out" "^contact 22222222 Online 127.0.0.3$"
wait_for "$work/b.out" "^contact 11111111 Online 127.0.0.2$"

# A message: B's hidden window comes up minimized on the taskbar, sounds and
# stays unread; A's echo is marked delivered by the id of its line.
echo "send 22222222 Привет" >&"$a_in"
id=$(sent_id "$work/a.out" 22222222 1)
wait_for "$work/b.out" "^message 11111111 $id [^ ]* Привет$"
wait_for "$work/b.out" "^present 11111111 taskbar yes yes$"
wait_for "$work/b.out" "^sound Sound1$"
wait_for "$work/a.out" "^delivered 22222222 $id ok$"

# B walks away: the idle time makes it Away and it answers automatically.
echo "set Statuses HasResponseWithStatus 1" >&"$b_in"
echo "set Statuses ResponseWithStatus1 $(printf 'at lunch\r\nback at 2' | base64)" >&"$b_in"
wait_for "$work/b.out" "^set Statuses ResponseWithStatus1$"
echo "idle away" >&"$b_in"
wait_for "$work/a.out" "^contact 22222222 Away 127.0.0.3$"
echo "send 22222222 Ты тут?" >&"$a_in"
id=$(sent_id "$work/a.out" 22222222 2)
wait_for "$work/b.out" "^autoanswer 11111111 АВТООТВЕТ: at lunch\\\\nback at 2$"
wait_for "$work/a.out" "^message 22222222 -1 [^ ]* АВТООТВЕТ: at lunch\\\\nback at 2$"
wait_for "$work/a.out" "^delivered 22222222 $id ok$"
echo "idle active" >&"$b_in"
wait_for "$work/a.out" "^contact 22222222 Online 127.0.0.3$"

# B filters A's words: the message is refused, both users are told, A's
# echo gets the banned mark.
echo "spam 11111111 on tell-contact tell-me viagra" >&"$b_in"
wait_for "$work/b.out" "^spam 11111111 saved$"
echo "send 22222222 buy VIAGRA now" >&"$a_in"
id=$(sent_id "$work/a.out" 22222222 3)
wait_for "$work/b.out" "^refused 11111111 $id 1$"
wait_for "$work/b.out" "^service Блокирован спам от контакта 'Анна'.\\\\nСпам-слово: viagra$"
wait_for "$work/a.out" "^delivered 22222222 $id banned$"
wait_for "$work/a.out" "^service Заблокированно сообщение для контакта 'Борис'$"
if grep -q "^message 11111111 $id " "$work/b.out"; then echo "the refused message was shown" >&2; exit 1; fi

# An anecdote to every on-line contact.
echo "anecdote Штирлиц шёл по коридору" >&"$a_in"
wait_for "$work/a.out" "^anecdote-sent 1$"
wait_for "$work/b.out" "^anecdote 11111111 Штирлиц шёл по коридору$"
wait_for "$work/b.out" "^sound Sound10$"

# C is no contact of B yet: its message is held, B greets C, and after the
# handshake the message is shown and answered Ok under its own id.
start c 127.0.0.4 33333333 "Вера"
wait_for "$work/c.out" "^started 127.0.0.4 $port "
echo "raw 127.0.0.3 22222222:555:33333333:TextMessage:$(printf 'back again' | base64)" >&"$c_in"
wait_for "$work/b.out" "^deferred 33333333 555$"
wait_for "$work/b.out" "^contact 33333333 Online 127.0.0.4$"
wait_for "$work/b.out" "^message 33333333 555 [^ ]* back again$"
wait_for "$work/c.out" "^line 127.0.0.3 33333333:555:22222222:Ok$"

echo quit >&"$a_in"
echo quit >&"$b_in"
echo quit >&"$c_in"
wait_for "$work/a.out" "^bye$"
wait_for "$work/b.out" "^bye$"
wait_for "$work/c.out" "^bye$"
echo "peer_receipt: ok"
