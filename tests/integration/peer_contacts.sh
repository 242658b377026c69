#!/usr/bin/env bash
# Two headless workstations greet each other; one names its contact and the
# contact's group, closes the group and leaves. Started again, both find
# their contacts as they left them, written at the exit. A peer's name full
# of line breaks and commas does not break the file.
set -euo pipefail
peer=$1
port=$((20000 + RANDOM % 30000))
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

start() {  # name address uid user group
    rm -f "$work/$1.in"
    mkfifo "$work/$1.in"
    : > "$work/$1.out"
    # Appending, so that ask can empty the file while the peer writes on.
    "$peer" --address "$2" --port "$port" --data "$work/$1" --uid "$3" --name "$4" --group "$5" --no-scan \
        < "$work/$1.in" >> "$work/$1.out" 2> "$work/$1.err" &
    eval "${1}_pid=$!"
    exec {fd}> "$work/$1.in"
    eval "${1}_in=$fd"
    wait_for "$work/$1.out" "^started $2 $port $3 "
}
wait_for() {  # file pattern
    for _ in $(seq 200); do grep -q -- "$2" "$1" && return 0; sleep 0.05; done
    echo "timed out waiting for '$2' in $1:" >&2; cat "$1" >&2; return 1
}
ask() {  # name command: the reply up to its "end" line
    : > "$work/$1.out"
    echo "$2" >&"$(eval echo "\$${1}_in")"
    wait_for "$work/$1.out" "^end"
}
expect() {  # name pattern
    grep -q -- "$2" "$work/$1.out" && return 0
    echo "expected '$2' in $1:" >&2; cat "$work/$1.out" >&2; return 1
}
leave() {  # name
    echo quit >&"$(eval echo "\$${1}_in")"
    wait_for "$work/$1.out" "^bye$"
    wait "$(eval echo "\$${1}_pid")"
}

start a 127.0.0.2 11111111 "Анна" "Бухгалтерия"
start b 127.0.0.3 22222222 $'Борис\r\nЗлой, 2' $'Склад,\r\nдальний'
echo "welcome 127.0.0.3" >&"$a_in"
wait_for "$work/a.out" "^contact 22222222 Online 127.0.0.3$"
wait_for "$work/b.out" "^contact 11111111 Online 127.0.0.2$"

echo "rename 22222222 Боря, кладовщик" >&"$a_in"
echo "renamegroup 0 Склад, ник" >&"$a_in"
echo "collapse 0" >&"$a_in"
echo "rename 11111111 Аня" >&"$b_in"
ask a groups
expect a $'^group 0\tСклад‚  дальний\tСклад, ник\t0\t1$'
leave a
leave b
expect a '^saved .*11111111\.grp$' 
[ "$(grep -c $'\r$' "$work/a/11111111/11111111.grp")" = "$(wc -l < "$work/a/11111111/11111111.grp")" ]

# Both again, without greeting: what they know comes from their files.
start a 127.0.0.2 11111111 "Анна" "Бухгалтерия"
start b 127.0.0.3 22222222 "Борис" "Склад"
ask a contacts
expect a $'^22222222\tOffComp\t127.0.0.3\tБорис  Злой‚ 2\tСклад‚  дальний\tБоря, кладовщик\t20[0-9-]* [0-9:]*$'
ask a groups
expect a $'^group 0\tСклад‚  дальний\tСклад, ник\t0\t1$'
ask a rows
expect a $'^row 0\tgroup\t0\tСклад, ник$'
if grep -q $'^row 1' "$work/a.out"; then echo "a collapsed group shows its contacts" >&2; exit 1; fi
ask b contacts
expect b $'^11111111\tOffComp\t127.0.0.2\tАнна\tБухгалтерия\tАня\t20'

# The contact greets again and is the same contact, under its new name.
echo "welcome 127.0.0.3" >&"$a_in"
wait_for "$work/a.out" "^contact 22222222 Online 127.0.0.3$"
ask a contacts
expect a $'^22222222\tOnline\t127.0.0.3\tБорис\tСклад\tБоря, кладовщик\t'
leave a
leave b
echo "peer contacts ok"
