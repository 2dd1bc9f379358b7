#!/usr/bin/env bash
# varnel-image with compressed images against the standard tools, on a realistic image: a 1 GiB
# ext4 file system about one third full (see make_disk_image in bench/lib.sh). Several rounds,
# the order of the programs changing every round; prints the median time of each, the ratio of
# varnel-image's to each baseline's, and the sizes of the files:
#   - backup to .zst:  varnel-image SRC OUT.zst  against  zstd -T0 -3 SRC -o OUT  and against
#     dd bs=4M if=SRC | zstd -T0 -3 > OUT (the image file on this file system, in the cache);
#   - restore .zst to a loop device:  varnel-image --force IN.zst DEV  against
#     zstd -dc IN.zst | dd of=DEV bs=4M oflag=direct (the loop device over a file on /dev/shm,
#     so that the figures show the programs, not a disk; needs root, skipped without);
#   - restore .gz to a file:  varnel-image IN.gz OUT  against  gzip -dc IN.gz > OUT (OUT on this
#     file system, the .gz made by gzip).
#
# Usage: bench/compressed_image.sh [ROUNDS]    (default 7; builds the bench preset)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

rounds=${1:-7}

cmake --preset bench >/dev/null
cmake --build --preset bench --target varnel-image >/dev/null
program=$PWD/build/bench/src/cli/varnel-image

scratch=$(mktemp -d "$PWD/build/bench/compressed-image.XXXXXX")
made+=("$scratch")
image=$scratch/disk.img
make_disk_image "$image"

loop=""
shm=""
if [[ $(id -u) == 0 ]] && command -v losetup >/dev/null; then
    shm=$(mktemp -d /dev/shm/varnel-compressed.XXXXXX)
    made+=("$shm")
    truncate -s 1G "$shm/disk.img"
    loop=$(losetup -f --show "$shm/disk.img")
    cleanup_loop() {
        losetup -d "$loop" || true
        cleanup
    }
    trap cleanup_loop EXIT
fi

gzip -c "$image" >"$scratch/tool.gz"
backup=() zstd_file=() dd_zstd=() restore=() zstd_dd=() ungz=() gzip_dc=()
for ((round = 0; round < rounds; round++)); do
    ours() {
        rm -f "$scratch/ours.zst" "$scratch/ours.img"
        backup+=("$(seconds "$program" -q "$image" "$scratch/ours.zst")")
        if [[ -n $loop ]]; then
            restore+=("$(seconds "$program" -q --force "$scratch/ours.zst" "$loop")")
        fi
        ungz+=("$(seconds "$program" -q "$scratch/tool.gz" "$scratch/ours.img")")
    }
    tools() {
        rm -f "$scratch/tool.zst" "$scratch/piped.zst" "$scratch/tool.img"
        zstd_file+=("$(seconds zstd -q -T0 -3 "$image" -o "$scratch/tool.zst")")
        dd_zstd+=("$(seconds bash -c "dd if='$image' bs=4M status=none | zstd -q -T0 -3 > '$scratch/piped.zst'")")
        if [[ -n $loop ]]; then
            zstd_dd+=("$(seconds bash -c "zstd -q -dc '$scratch/ours.zst' | dd of='$loop' bs=4M oflag=direct status=none")")
        fi
        gzip_dc+=("$(seconds bash -c "gzip -dc '$scratch/tool.gz' > '$scratch/tool.img'")")
    }
    if ((round % 2)); then tools; ours; else ours; tools; fi
done
cmp "$image" "$scratch/ours.img"
zstd -q -dc "$scratch/ours.zst" | cmp - "$image"
"$program" -q "$image" "$scratch/ours.gz" >/dev/null

row() {
    printf '%-30s %8s s %-34s %8s s   %s\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")"
}
printf 'median of %s rounds\n' "$rounds"
b=$(median "${backup[@]}")
row "backup to .zst" "$b" "zstd -T0 -3 SRC -o OUT" "$(median "${zstd_file[@]}")"
row "" "$b" "dd bs=4M | zstd -T0 -3 > OUT" "$(median "${dd_zstd[@]}")"
if [[ -n $loop ]]; then
    row "restore .zst to a loop device" "$(median "${restore[@]}")" \
        "zstd -dc | dd bs=4M oflag=direct" "$(median "${zstd_dd[@]}")"
else
    echo "restore .zst to a loop device: skipped (needs root and losetup)"
fi
row "restore .gz to a file" "$(median "${ungz[@]}")" "gzip -dc > OUT" "$(median "${gzip_dc[@]}")"
ours_zst=$(stat -c %s "$scratch/ours.zst")
tool_zst=$(stat -c %s "$scratch/tool.zst")
echo "size .zst: ours $ours_zst, zstd -3 $tool_zst ($(ratio "$ours_zst" "$tool_zst")x)"
echo "sizes: raw on this file system as allocated $(($(du -k "$image" | cut -f1) * 1024))," \
    "restored raw as allocated $(($(du -k "$scratch/ours.img" | cut -f1) * 1024))," \
    ".zst $ours_zst, .gz $(stat -c %s "$scratch/ours.gz") (gzip -6 $(stat -c %s "$scratch/tool.gz"))"
