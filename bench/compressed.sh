#!/usr/bin/env bash
# The compressed formats against the standard tools on a realistic image: a 1 GiB ext4 file
# system about one third full (headers as text, programs as binaries, random data; made with
# mkfs.ext4 -d, no mount). Several rounds, the order of each pair changing every round; prints
# the median of each and their ratio, and the sizes.
#   - .zst: our encoder from memory (level 3) against zstd -T0 -3 SRC -o OUT;
#   - decoding against zstd -dc > /dev/null, both on our .zst and on zstd's, and a .gz (made by
#     gzip) against gzip -dc > /dev/null.
# Our programs report their own time; the tools are timed from outside.
#
# Usage: bench/compressed.sh [ROUNDS] [FRAME_MIB]    (default 7 and 4; builds the bench preset)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

rounds=${1:-7}
frame_mib=${2:-4}

cmake --preset bench >/dev/null
cmake --build --preset bench --target compressed_speed >/dev/null
program=$PWD/build/bench/bench/compressed_speed

scratch=$(mktemp -d "$PWD/build/bench/compressed.XXXXXX")
made+=("$scratch")
image=$scratch/disk.img
make_disk_image "$image"
echo "image: 1 GiB, $(du -m "$image" | cut -f1) MiB allocated on this file system"

ours_zst=() tool_zst=() ours_dzst=() tool_dzst=() ours_dtzst=() tool_dtzst=() ours_dgz=() tool_dgz=()
gzip -c "$image" >"$scratch/tool.gz"
zstd -q -T0 -3 "$image" -o "$scratch/tool.zst"
for ((round = 0; round < rounds; round++)); do
    ours() {
        rm -f "$scratch/ours.zst"
        read -r t size < <("$program" encode-zst "$image" "$scratch/ours.zst" 3 "$frame_mib" 2>/dev/null)
        ours_zst+=("$t")
        ours_size=$size
        ours_dzst+=("$("$program" decode "$scratch/ours.zst")")
        ours_dtzst+=("$("$program" decode "$scratch/tool.zst")")
        ours_dgz+=("$("$program" decode "$scratch/tool.gz")")
    }
    tool() {
        rm -f "$scratch/tool.zst"
        tool_zst+=("$(seconds zstd -q -T0 -3 "$image" -o "$scratch/tool.zst")")
        tool_dzst+=("$(seconds zstd -q -dc "$scratch/ours.zst")")
        tool_dtzst+=("$(seconds zstd -q -dc "$scratch/tool.zst")")
        tool_dgz+=("$(seconds gzip -dc "$scratch/tool.gz")")
    }
    if ((round % 2)); then tool; ours; else ours; tool; fi
done
tool_size=$(stat -c %s "$scratch/tool.zst")

row() { printf '%-22s %8s s %8s s   %s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }
printf '%-22s %10s %10s   %s\n' "median of $rounds" "ours" "tool" "ratio"
row "compress .zst" "$(median "${ours_zst[@]}")" "$(median "${tool_zst[@]}")"
row "decode our .zst" "$(median "${ours_dzst[@]}")" "$(median "${tool_dzst[@]}")"
row "decode zstd's .zst" "$(median "${ours_dtzst[@]}")" "$(median "${tool_dtzst[@]}")"
row "decode .gz" "$(median "${ours_dgz[@]}")" "$(median "${tool_dgz[@]}")"
echo "size .zst: ours $ours_size, zstd $tool_size ($(ratio "$ours_size" "$tool_size")x)"
echo "size .gz (gzip -6): $(stat -c %s "$scratch/tool.gz")"
