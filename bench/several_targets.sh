#!/usr/bin/env bash
# Writes one image to three loop devices at once and to one of them alone with varnel-image, in
# alternation, several rounds each, and prints the median time of each, their ratio (the
# baseline is the copy to one target of the same run) and the peak memory of the copy to three.
# The source is a file of random bytes; the loop devices lie over files in FOLDER (default
# /dev/shm, where a write costs memory bandwidth and CPU, not a disk: the figure then shows what
# the program's one read and its writer threads cost on this machine's cores). The bench makes
# the loop devices and their files itself and removes them again, also when it fails. It needs
# root (losetup).
#
# Usage: bench/several_targets.sh [ROUNDS] [SIZE_MIB] [FOLDER]   (default 7, 512, /dev/shm;
#        builds the bench preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

rounds=${1:-7}
size_mib=${2:-512}
parent=${3:-/dev/shm}

if [[ $(id -u) != 0 ]] || ! command -v losetup >/dev/null; then
    echo "bench/several_targets.sh needs root and losetup for its loop devices" >&2
    exit 1
fi

cmake --preset bench >/dev/null
cmake --build --preset bench --target varnel-image >/dev/null
program=$PWD/build/bench/src/cli/varnel-image

folder=$(mktemp -d "$parent/varnel-targets.XXXXXX")
loops=()
cleanup() {
    for loop in "${loops[@]}"; do
        losetup -d "$loop" || true
    done
    rm -rf -- "$folder"
}
trap cleanup EXIT

head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$folder/source.img"
for k in 0 1 2; do
    truncate -s "${size_mib}M" "$folder/target$k.img"
    loops+=("$(losetup -f --show "$folder/target$k.img")")
done

# seconds() keeps each run's peak memory in KiB here.
rss_file=$folder/rss
one=() three=() rss=0
for ((round = 0; round < rounds; round++)); do
    run_one() { one+=("$(seconds "$program" -q --force "$folder/source.img" "${loops[0]}")"); }
    run_three() {
        three+=("$(seconds "$program" -q --force "$folder/source.img" "${loops[@]}")")
        rss=$(($(cat "$rss_file") > rss ? $(cat "$rss_file") : rss))
    }
    # The order changes every round, so neither always runs first.
    if ((round % 2)); then
        run_three
        run_one
    else
        run_one
        run_three
    fi
done
# Each of the three holds the image.
for loop in "${loops[@]}"; do
    cmp -n "$((size_mib * 1024 * 1024))" "$folder/source.img" "$loop"
done

o=$(median "${one[@]}")
t=$(median "${three[@]}")
printf '%-10s %9s %9s %6s %12s\n' "MiB" "one s" "three s" "ratio" "three KiB"
printf '%-10s %9s %9s %6s %12s\n' "$size_mib" "$o" "$t" "$(ratio "$t" "$o")" "$rss"
