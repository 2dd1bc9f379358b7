#!/usr/bin/env bash
# Every speed comparison of bench/ in one run, each against its baseline from the same run:
# file to file on tmpfs and on the disk's file system against dd and dd conv=fsync
# (compare.sh), loop device to loop device against dd with direct I/O and a mostly empty disk
# into a sparse image against dd conv=sparse (devices.sh, which needs root), and the cost of
# --hash and --verify (verify_hash.sh), and one image onto three loop devices against onto one
# (several_targets.sh). Each prints its ratios and peak memory.
#
# Usage: bench/all.sh [ROUNDS]     (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-7}
bench/compare.sh "$rounds"
echo
bench/devices.sh "$rounds"
echo
bench/verify_hash.sh "$rounds"
echo
bench/several_targets.sh "$rounds"
