#!/usr/bin/env bash
# The engine's folders depend one way: a file may include from its own
# folder and those below it, never from one above. Folders of subsystems
# still to come rank between presence and session.
set -euo pipefail
engine="$1/src/engine"
rank() {
    case "$1" in
        base) echo 0 ;; app) echo 1 ;; contacts) echo 2 ;; net) echo 3 ;; presence) echo 4 ;;
        session) echo 9 ;; *) echo 5 ;;
    esac
}
status=0
while IFS= read -r line; do
    file=${line%%:*}
    folder=${file#"$engine"/}
    folder=${folder%%/*}
    [[ $line =~ \#include\ \"([^/\"]+)/ ]] || continue
    included=${BASH_REMATCH[1]}
    [ -d "$engine/$included" ] || continue
    if (($(rank "$included") > $(rank "$folder"))); then
        echo "${file#"$1"/}: $folder includes from $included, a folder above it"
        status=1
    fi
done < <(grep -rHE '^#include "[^/"]+/' "$engine" --include='*.h' --include='*.cpp')
exit $status
