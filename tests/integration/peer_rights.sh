#!/usr/bin/env bash
# The data folder's rights and the files in it that are not regular files.
# 1. A fresh data folder, after registrations, a login and messages both
#    ways, holds nothing readable or writable by others; a folder an older
#    version left open to everyone is tightened at the start; where the test
#    runs as root, another account ("nobody") cannot read a private folder.
# 2. A FIFO or a link named as the contacts file or the settings file does
#    not hold the login: the peer starts, reads them as unreadable, notes
#    them in the error log, and leaves them as they were.
# 3. A data folder that cannot be made, or written, ends the start with a
#    Russian text and code 1.
set -euo pipefail
peer=$1
user_tool=$2
port=$((20000 + RANDOM % 30000))
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# Only the data folders' own rights may keep another account out.
chmod 755 "$work"

start() {  # name address uid [more options]
    local name=$1 address=$2 uid=$3
    shift 3
    rm -f "$work/$name.in"
    mkfifo "$work/$name.in"
    : > "$work/$name.out"
    "$peer" --address "$address" --port "$port" --data "$work/$name" --uid "$uid" --name "$name" --group G \
        --no-scan "$@" < "$work/$name.in" >> "$work/$name.out" 2> "$work/$name.err" &
    eval "${name}_pid=$!"
    exec {fd}> "$work/$name.in"
    eval "${name}_in=$fd"
    wait_for "$work/$name.out" "^started $address $port $uid "
}
wait_for() {  # file pattern
    for _ in $(seq 300); do grep -q -- "$2" "$1" && return 0; sleep 0.05; done
    echo "timed out waiting for '$2' in $1:" >&2; cat "$1" >&2; return 1
}
say() {  # name command
    echo "$2" >&"$(eval echo "\$${1}_in")"
}
leave() {  # name
    say "$1" quit
    wait_for "$work/$1.out" "^bye$"
    wait "$(eval echo "\$${1}_pid")"
}
open_to_others() {  # folder...: what find reports as readable or writable by others
    find "$@" \( -type f -o -type d \) -perm /o=rwx -print
}

# --- 1. rights -------------------------------------------------------------
# An older version's folder: open to everyone, a registration-like file too.
mkdir -p "$work/b/22222222/History"
chmod 777 "$work/b" "$work/b/22222222" "$work/b/22222222/History"
printf 'x' > "$work/b/22222222/22222222.unr"
chmod 666 "$work/b/22222222/22222222.unr"
if [ "$(id -u)" = 0 ]; then
    "$user_tool" --data "$work/a" add --name "Анна" --group G --sex f --password "секрет" > /dev/null
fi

start a 127.0.0.2 11111111
start b 127.0.0.3 22222222
say a "welcome 127.0.0.3"
wait_for "$work/a.out" "^contact 22222222 Online 127.0.0.3$"
wait_for "$work/b.out" "^contact 11111111 Online 127.0.0.2$"
say a "send 22222222 Привет"
say b "send 11111111 Здравствуй"
wait_for "$work/b.out" "^message 11111111 "
wait_for "$work/a.out" "^message 22222222 "
wait_for "$work/a.out" "^delivered 22222222 "
wait_for "$work/b.out" "^delivered 11111111 "
say a flush
say b flush
leave a
leave b
ls "$work/a/11111111/History/22222222.hst" "$work/b/22222222/History/11111111.hst" > /dev/null
open=$(open_to_others "$work/a" "$work/b")
if [ -n "$open" ]; then echo "open to others:" >&2; ls -ld $open >&2; exit 1; fi
# Private folders: not even the group.
grouped=$(find "$work/a" "$work/b" \( -type f -o -type d \) -perm /g=rwx -print)
if [ -n "$grouped" ]; then echo "open to the group of a private folder:" >&2; ls -ld $grouped >&2; exit 1; fi

if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
    for file in "$work/a/kestrava.dat" "$work/a/11111111/History/22222222.hst" "$work/b/22222222/22222222.unr"; do
        if setpriv --reuid=65534 --regid=65534 --clear-groups cat "$file" > /dev/null 2>&1; then
            echo "another account read $file" >&2; exit 1
        fi
    done
    # And the control: the same account reads a file left open outside.
    printf 'open' > "$work/open"
    chmod 644 "$work/open"
    [ "$(setpriv --reuid=65534 --regid=65534 --clear-groups cat "$work/open")" = open ]
fi

# --- 2. FIFOs and links ---------------------------------------------------
printf 'General,1\r\n33333333,Фальшивый,True,pc,127.0.0.9,WG,0,0\r\n' > "$work/real.grp"
printf '[Net]\r\nAutoScan=1\r\n' > "$work/real.ini"
for kind in fifo link; do
    for file in grp ini; do
        name=c_${kind}_$file
        mkdir -p "$work/$name/33333333"
        target="$work/$name/33333333/33333333.$file"
        if [ $kind = fifo ]; then mkfifo "$target"; else ln -s "$work/real.$file" "$target"; fi
        start "$name" 127.0.0.4 33333333
        say "$name" contacts
        wait_for "$work/$name.out" "^end"
        if grep -q "Фальшивый" "$work/$name.out"; then echo "$name: read through the link" >&2; exit 1; fi
        leave "$name"
        if [ $kind = fifo ]; then [ -p "$target" ]; else [ -L "$target" ]; fi
        grep -q ' #41'$'\r''$' "$work/$name/33333333/33333333.err"
    done
done
[ "$(cat "$work/real.ini")" = "$(printf '[Net]\r\nAutoScan=1\r\n')" ]
grep -q "Фальшивый" "$work/real.grp"

# --- 3. a data folder that cannot be made ---------------------------------
printf 'x' > "$work/in-the-way"
set +e
"$peer" --address 127.0.0.5 --port "$port" --data "$work/in-the-way/data" --uid 44444444 --no-scan \
    < /dev/null > "$work/d.out" 2> "$work/d.err"
code=$?
"$user_tool" --data "$work/in-the-way/data" ensure > /dev/null 2> "$work/u.err"
user_code=$?
set -e
[ "$code" = 1 ] || { echo "peer exit code $code" >&2; cat "$work/d.err" >&2; exit 1; }
grep -q "Невозможно создать папку $work/in-the-way/data" "$work/d.err"
[ "$user_code" = 1 ] || { echo "user tool exit code $user_code" >&2; cat "$work/u.err" >&2; exit 1; }
grep -q "Невозможно создать папку $work/in-the-way/data" "$work/u.err"
# A data folder another account owns: "nobody" may not write in it.
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
    mkdir -m 755 "$work/roots"
    set +e
    setpriv --reuid=65534 --regid=65534 --clear-groups "$peer" --address 127.0.0.5 --port "$port" \
        --data "$work/roots" --uid 44444444 --no-scan < /dev/null > /dev/null 2> "$work/n.err"
    code=$?
    set -e
    [ "$code" = 1 ] || { echo "peer as nobody: exit code $code" >&2; cat "$work/n.err" >&2; exit 1; }
    grep -q "Нет права записи в папку $work/roots" "$work/n.err"
    [ -z "$(ls -A "$work/roots")" ]
fi
echo "peer rights ok"
