#!/usr/bin/env bash
# Runs a deliberate race of ours under ThreadSanitizer with the project's
# suppressions and passes only when the race is reported in our own function
# and the program fails: suppressions so wide that they hide a race of ours
# fail here.
set -uo pipefail
probe=$1 kind=$2 suppressions=$3
case "$kind" in
    bytearray) function=RaceOnByteArray ;;
    string) function=RaceOnString ;;
    hash) function=RaceOnHash ;;
    *) echo "expect_race.sh: unknown kind $kind" >&2; exit 2 ;;
esac
out=$(TSAN_OPTIONS="${TSAN_OPTIONS:-} suppressions=$suppressions halt_on_error=1 exitcode=66" "$probe" "$kind" 2>&1)
status=$?
if [ "$status" -eq 0 ] || ! grep -q "WARNING: ThreadSanitizer: data race" <<< "$out" ||
    ! grep -q "$function" <<< "$out"; then
    echo "expect_race.sh: the race on a $kind in $function was not reported (exit $status):" >&2
    echo "$out" >&2
    exit 1
fi
echo "expect_race.sh: the race on a $kind was reported"
