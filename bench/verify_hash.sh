#!/usr/bin/env bash
# The cost of --hash and --verify on a copy of 1 GiB, on tmpfs (/dev/shm) and on the disk's
# file system (a folder under build/bench): the median time of a plain copy, of the same copy
# with --hash and with --verify, the ratio of --hash to the plain copy (at most 1.05: the hash
# runs beside the copy), and the verify pass's throughput beside the copy's (the time --verify
# adds, for the image's size). The target is deleted before each run, the order of the three
# changes every round, and the source stays in the page cache.
#
# Usage: bench/verify_hash.sh [ROUNDS]     (default 3; builds the bench preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

rounds=${1:-3}
size_mib=1024

cmake --preset bench >/dev/null
cmake --build --preset bench --target varnel-image >/dev/null
program=$PWD/build/bench/src/cli/varnel-image

run() {
    rm -f "$target"
    seconds "$program" -q "$@" "$source" "$target"
}

mibps() { awk -v s="$size_mib" -v t="$1" 'BEGIN { if (t > 0) printf "%.0f", s / t; else print "-" }'; }

printf '%-28s %8s %8s %8s %6s %10s %10s\n' "where" "copy s" "hash s" "verify s" "ratio" \
    "copy MiB/s" "verify MiB/s"
for where in /dev/shm "$PWD/build/bench"; do
    folder=$(mktemp -d "$where/varnel-bench.XXXXXX")
    made+=("$folder")
    source=$folder/source.img
    target=$folder/target.img
    head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$source"
    sync "$source"
    plain=() hashed=() verified=()
    for ((round = 0; round < rounds; round++)); do
        case $((round % 3)) in
            0) plain+=("$(run)"); hashed+=("$(run --hash)"); verified+=("$(run --verify)") ;;
            1) hashed+=("$(run --hash)"); verified+=("$(run --verify)"); plain+=("$(run)") ;;
            2) verified+=("$(run --verify)"); plain+=("$(run)"); hashed+=("$(run --hash)") ;;
        esac
    done
    p=$(median "${plain[@]}")
    h=$(median "${hashed[@]}")
    v=$(median "${verified[@]}")
    pass=$(awk -v v="$v" -v p="$p" 'BEGIN { printf "%.3f", v - p }')
    printf '%-28s %8s %8s %8s %6s %10s %10s\n' "$where" "$p" "$h" "$v" \
        "$(awk -v a="$h" -v b="$p" 'BEGIN { printf "%.2f", a / b }')" "$(mibps "$p")" \
        "$(mibps "$pass")"
    rm -rf -- "$folder"
done
