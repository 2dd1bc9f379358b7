#!/usr/bin/env bash
# Copies 256 MiB and 1 GiB with varnel-image and with dd bs=256K in alternation, several rounds
# each, for sectors of 512 and 520 bytes, on tmpfs (/dev/shm) and on the disk's file system (a
# folder under build/bench), and prints the median time of each and their ratio. Then the peak memory
# of varnel-image and the cost of the window's event processing per chunk.
#
# Both tools write a new file every round: the target is deleted before each run, and the order
# of the two changes every round. dd runs with no conv= option; varnel-image flushes its target
# when the copy ends, which dd does not do, so on the disk's file system two more columns show
# dd with conv=fsync and the ratio to it. The source is made once per file system, written out
# before the first round, and stays in the page cache, so reads come from memory.
#
# Usage: bench/compare.sh [ROUNDS] [MIB...]   (default 7 rounds of 256 and 1024 MiB; builds the
#                                             bench preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

rounds=${1:-7}
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(256 1024)

cmake --preset bench >/dev/null
cmake --build --preset bench --target varnel-image event_cost_bench >/dev/null
program=$PWD/build/bench/src/cli/varnel-image
event_bench=$PWD/build/bench/bench/event_cost_bench

# Runs the command after deleting the target, so every run writes a new file.
fresh_target() {
    rm -f "$target"
    "$@"
}

printf '%-6s %5s %-4s %9s %9s %6s %11s %6s\n' "where" "MiB" "S" "varnel s" "dd s" "ratio" \
    "dd+fsync s" "ratio"
for size_mib in "${sizes[@]}"; do
for where in /dev/shm "$PWD/build/bench"; do
    folder=$(mktemp -d "$where/varnel-bench.XXXXXX")
    made+=("$folder")
    source=$folder/source.img
    target=$folder/target.img
    head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$source"
    sync "$source"
    for sector in 512 520; do
        varnel=() dd_plain=() dd_sync=()
        for ((round = 0; round < rounds; round++)); do
            # The order changes every round, so neither tool always runs first.
            if ((round % 2)); then
                dd_plain+=("$(fresh_target seconds dd if="$source" of="$target" bs=256K status=none)")
                varnel+=("$(fresh_target seconds "$program" -q -s "$sector" "$source" "$target")")
            else
                varnel+=("$(fresh_target seconds "$program" -q -s "$sector" "$source" "$target")")
                dd_plain+=("$(fresh_target seconds dd if="$source" of="$target" bs=256K status=none)")
            fi
            if [[ $where != /dev/shm ]]; then
                dd_sync+=("$(fresh_target seconds dd if="$source" of="$target" bs=256K conv=fsync status=none)")
            fi
        done
        v=$(median "${varnel[@]}")
        d=$(median "${dd_plain[@]}")
        s="-" rs="-"
        if ((${#dd_sync[@]})); then
            s=$(median "${dd_sync[@]}")
            rs=$(ratio "$v" "$s")
        fi
        label=tmpfs
        [[ $where != /dev/shm ]] && label=disk
        printf '%-6s %5s %-4s %9s %9s %6s %11s %6s\n' "$label" "$size_mib" "$sector" "$v" "$d" \
            "$(ratio "$v" "$d")" "$s" "$rs"
    done
    if [[ $where == /dev/shm && $size_mib == "${sizes[-1]}" ]]; then
        rm -f "$target"
        peak=$(/usr/bin/time -v "$program" -q "$source" "$target" 2>&1 >/dev/null |
            awk -F': ' '/Maximum resident set size/ { print $2 }')
        echo "peak memory of varnel-image (S=512, tmpfs): ${peak} KiB"
        rm -f "$target"
        for sector in 512 520; do
            "$event_bench" "$source" "$sector" "$rounds"
        done
    fi
    rm -rf -- "$folder"
done
done
