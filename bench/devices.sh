#!/usr/bin/env bash
# Copies 1 GiB from one loop device to another with varnel-image and with dd (4 MiB blocks,
# direct reads and writes: dd at its fastest on devices) in alternation, several rounds each,
# for sectors of 512 and 520 bytes, and prints the median time of each, their ratio and the
# peak memory of varnel-image. Then the same for a mostly empty disk (1 GiB of zeros with 16
# MiB of data spread over it) imaged into a new file, against dd conv=sparse, with the space
# each image takes. The loop devices lie over files on tmpfs (/dev/shm), so the
# figures show the cost of the program, not of a disk. The bench makes both loop devices and
# their files itself and removes them again, also when it fails. It needs root (losetup).
#
# Usage: bench/devices.sh [ROUNDS]     (default 7; builds the bench preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

rounds=${1:-7}
size_mib=1024

if [[ $(id -u) != 0 ]] || ! command -v losetup >/dev/null; then
    echo "bench/devices.sh needs root and losetup for its loop devices" >&2
    exit 1
fi

cmake --preset bench >/dev/null
cmake --build --preset bench --target varnel-image >/dev/null
program=$PWD/build/bench/src/cli/varnel-image

folder=$(mktemp -d /dev/shm/varnel-devices.XXXXXX)
loops=()
cleanup() {
    for loop in "${loops[@]}"; do
        losetup -d "$loop" || true
    done
    rm -rf -- "$folder"
}
trap cleanup EXIT

head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$folder/source.img"
truncate -s "${size_mib}M" "$folder/target.img"
source=$(losetup -f --show "$folder/source.img")
loops+=("$source")
target=$(losetup -f --show "$folder/target.img")
loops+=("$target")

# seconds() keeps each run's peak memory in KiB here.
rss_file=$folder/rss
printf '%-4s %9s %9s %6s %12s\n' "S" "varnel s" "dd s" "ratio" "varnel KiB"
for sector in 512 520; do
    varnel=() dd_direct=() rss=0
    for ((round = 0; round < rounds; round++)); do
        run_varnel() {
            varnel+=("$(seconds "$program" -q --force -s "$sector" "$source" "$target")")
            rss=$(($(cat "$rss_file") > rss ? $(cat "$rss_file") : rss))
        }
        run_dd() {
            dd_direct+=("$(seconds dd if="$source" of="$target" bs=4M iflag=direct oflag=direct status=none)")
        }
        # The order changes every round, so neither tool always runs first.
        if ((round % 2)); then
            run_dd
            run_varnel
        else
            run_varnel
            run_dd
        fi
    done
    v=$(median "${varnel[@]}")
    d=$(median "${dd_direct[@]}")
    printf '%-4s %9s %9s %6s %12s\n' "$sector" "$v" "$d" "$(ratio "$v" "$d")" "$rss"
done

# A mostly empty disk into a new image file: holes instead of zeros.
head -c "$((size_mib * 1024 * 1024))" /dev/zero >"$folder/empty.img"
for ((i = 0; i < 16; i++)); do
    head -c 1M /dev/urandom | dd of="$folder/empty.img" bs=1M seek=$((i * size_mib / 16)) \
        conv=notrunc status=none
done
empty=$(losetup -f --show "$folder/empty.img")
loops+=("$empty")
image=$folder/image.img
varnel=() dd_sparse=() rss=0
for ((round = 0; round < rounds; round++)); do
    rm -f "$image"
    if ((round % 2)); then
        dd_sparse+=("$(seconds dd if="$empty" of="$image" bs=4M iflag=direct conv=sparse status=none)")
        dd_used=$(du -k "$image" | cut -f1)
        rm -f "$image"
        varnel+=("$(seconds "$program" -q "$empty" "$image")")
        varnel_used=$(du -k "$image" | cut -f1)
    else
        varnel+=("$(seconds "$program" -q "$empty" "$image")")
        varnel_used=$(du -k "$image" | cut -f1)
        rm -f "$image"
        dd_sparse+=("$(seconds dd if="$empty" of="$image" bs=4M iflag=direct conv=sparse status=none)")
        dd_used=$(du -k "$image" | cut -f1)
    fi
done
v=$(median "${varnel[@]}")
d=$(median "${dd_sparse[@]}")
printf '\n%-12s %9s %9s %6s %12s %12s\n' "sparse" "varnel s" "dd s" "ratio" "varnel KiB" "dd KiB"
printf '%-12s %9s %9s %6s %12s %12s\n' "image" "$v" "$d" "$(ratio "$v" "$d")" "$varnel_used" "$dd_used"
