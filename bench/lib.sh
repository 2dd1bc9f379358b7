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
