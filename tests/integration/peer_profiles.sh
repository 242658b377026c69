#!/usr/bin/env bash
# Two headless workstations exchange profiles: Anna's fields arrive with the
# handshake, her small picture when Boris opens her window (once, however
# often it opens), her big photo and About text when he opens her profile;
# the pictures are byte-identical. A picture nobody asked for writes nothing.
set -euo pipefail
peer=$1
line_tool=$2
port=$((20000 + RANDOM % 30000))
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
tab=$'\t'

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

# A 1 x 1 PNG and a 2 x 2 GIF.
base64 -d > "$work/me.PNG" <<< 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=='
base64 -d > "$work/photo.gif" <<< 'R0lGODlhAgACAPAAAP8AAAAAACwAAAAAAgACAAACAoRRADs='
printf 'MZ not a picture' > "$work/bad.png"

start a 127.0.0.2 11111111
start b 127.0.0.3 22222222
wait_for "$work/a.out" "^started 127.0.0.2 $port 11111111 "
wait_for "$work/b.out" "^started 127.0.0.3 $port 22222222 "

echo "profile Phone=22-33" >&"$a_in"
echo "profile Birthday=29.02" >&"$a_in"
echo "profile Birthday=31.04.1990" >&"$a_in"
echo 'profile About=Привет\nмир' >&"$a_in"
echo "picture small $work/bad.png" >&"$a_in"
echo "picture small $work/me.PNG" >&"$a_in"
echo "picture big $work/photo.gif" >&"$a_in"
wait_for "$work/a.out" "^picture big "
grep -q "^error Несуществующая дата. Исправьте" "$work/a.out"
grep -q "^error Неверный формат картинки!" "$work/a.out"
small_crc=$("$line_tool" crc32 "$work/me.PNG")
big_crc=$("$line_tool" crc32 "$work/photo.gif")
echo "profile" >&"$a_in"
wait_for "$work/a.out" "^profile${tab}Appointment=${tab}Phone=22-33${tab}Birthday=29.02${tab}About=Привет\\\\nмир${tab}Small=$work/a/11111111/11111111.jpg.png${tab}"

echo "welcome 127.0.0.3" >&"$a_in"
wait_for "$work/b.out" "^about 11111111 ${tab}22-33${tab}29.02${tab}${small_crc}${tab}${big_crc}$"
wait_for "$work/b.out" "^contact 11111111 Online 127.0.0.2$"

# The window asks for the picture once.
echo "open 11111111" >&"$b_in"
cached="$work/b/22222222/Photo/11111111.jpg.png"
wait_for "$work/b.out" "^picture 11111111 small $small_crc $cached$"
cmp "$work/me.PNG" "$cached"
echo "close 11111111" >&"$b_in"
echo "open 11111111" >&"$b_in"
wait_for "$work/b.out" "^opened 11111111 " 2
echo "about 11111111" >&"$b_in"
wait_for "$work/b.out" "^about 11111111 " 2
[ "$(grep -c ':NeedMiniPhoto$' "$work/a.out")" -eq 1 ]

# The profile window asks for the big photo and the About text.
echo "profile-of 11111111" >&"$b_in"
wait_for "$work/b.out" "^picture 11111111 big $big_crc $work/b/22222222/Photo/11111111.jpeg$"
wait_for "$work/b.out" '^about-text 11111111 Привет\\nмир$'
cmp "$work/photo.gif" "$work/b/22222222/Photo/11111111.jpeg"

# A picture nobody asked for: refused, nothing written.
before=$(find "$work/b" | sort)
printf '22222222:11111111:0:5:0:x.png\n' | "$line_tool" file-line > "$work/header"
cat "$work/header" - <<< "hello" | nc -q 1 -s 127.0.0.2 127.0.0.3 "$port" || true
wait_for "$work/b.out" "^file-refused 127.0.0.2 unexpected$"
[ "$before" = "$(find "$work/b" | sort)" ]

echo "quit" >&"$a_in"
echo "quit" >&"$b_in"
wait_for "$work/a.out" "^bye$"
wait_for "$work/b.out" "^bye$"
echo "peer profiles ok"
