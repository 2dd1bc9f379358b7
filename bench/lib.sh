# Helpers of the bench scripts, which source this file: timing, and the folders a script makes,
# removed when it ends, also when it fails (a script with more to undo sets a trap of its own).

made=()
cleanup() {
    if ((${#made[@]})); then
        rm -rf -- "${made[@]}"
    fi
}
trap cleanup EXIT

# Seconds that the command took, with three decimals. Where rss_file names a file, the command's
# peak memory in KiB goes to it.
seconds() {
    local begin end
    begin=$(date +%s.%N)
    if [[ -n ${rss_file:-} ]]; then
        /usr/bin/time -o "$rss_file" -f %M "$@" >/dev/null
    else
        "$@" >/dev/null
    fi
    end=$(date +%s.%N)
    awk -v b="$begin" -v e="$end" 'BEGIN { printf "%.3f", e - b }'
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR % 2) { printf "%.3f", v[(NR + 1) / 2] } else { printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 } }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# make_disk_image IMAGE: a 1 GiB image of an ext4 file system about one third full, as the
# disks of the industrial computers are: about 120 MiB each of text (headers), binaries (programs
# and libraries) and random data, the rest empty; made with mkfs.ext4 -d, never mounted. The
# file is sparse where the file system is empty.
make_disk_image() {
    local image=$1 tree
    tree=$(mktemp -d "$(dirname "$image")/tree.XXXXXX")
    mkdir -p "$tree/text" "$tree/bin" "$tree/random"
    copy_up_to() { # copy_up_to MIB TARGET: the files named on standard input until MIB are copied
        local limit=$(($1 << 20)) total=0 file size
        while IFS= read -r file && ((total < limit)); do
            size=$(stat -c %s "$file")
            mkdir -p "$2/$(dirname "$file")"
            cp "$file" "$2/$file"
            total=$((total + size))
        done
    }
    find /usr/include -type f -name '*.h' | sort | copy_up_to 120 "$tree/text"
    find /usr/bin /usr/lib -type f -size +100k -name '*.so*' -o -type f -size +100k -perm -u+x |
        sort | copy_up_to 120 "$tree/bin"
    head -c 120M /dev/urandom >"$tree/random/blob"
    truncate -s 1G "$image"
    mkfs.ext4 -q -F -d "$tree" "$image"
    rm -rf "$tree"
}
