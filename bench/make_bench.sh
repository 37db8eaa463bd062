# The make rows, sourced by bench.sh (it uses its add_row, within, at_most, fail, $root and $work):
# one whole `sumforge make` process printing a 99-problem division set to a PDF, as the median and
# the slowest of 20 runs, with the journal off (the command's own work) and on (a scratch journal
# holding 500 sets, as in use, which keeps its write-ahead log between runs: one disk flush a make,
# and the log copied into the file only about once in ten makes); and the journal-on median
# against the fastest peer generator measured for the same job.
cmake --build --preset bench -j"$(nproc)" --target sumforge
# The fastest peer measured for a 99-problem division set to PDF (see bench/README.md).
make_peer_ms=200
echo "== sumforge make: a 99-problem division set to PDF"
# Times 20 runs with the journal setting $1; sets make_median and make_slowest (ms).
time_make() {
  local journal=$1 run start
  local make_ms=()
  pushd "$work" > /dev/null
  for run in $(seq 1 20); do
    # Bash's own clock: a `date` process would be timed too.
    start=${EPOCHREALTIME/./}
    SUMFORGE_JOURNAL=$journal "$root/build-bench/bin/sumforge" make whole divide --digits 4,2 --problems 99 \
      --seed "$run" -o "$work/make.pdf" > /dev/null || fail "sumforge make failed"
    make_ms+=("$(( ${EPOCHREALTIME/./} - start ))")
  done
  popd > /dev/null
  local sorted
  mapfile -t sorted < <(printf '%s\n' "${make_ms[@]}" | sort -n)
  make_median=$(awk -v us="${sorted[9]}" -v next_us="${sorted[10]}" 'BEGIN { printf "%.1f", (us + next_us) / 2000 }')
  make_slowest=$(awk -v us="${sorted[19]}" 'BEGIN { printf "%.1f", us / 1000 }')
}
time_make off
add_row "sumforge make: a 99-problem division set to PDF, journal off, whole process (median of 20)" "(none)" \
  "$make_median ms" "-"
# A journal as in use, holding 500 sets made before (25 class sets of 20), so that what a
# start of the journal costs with its history is in the figure.
for run in $(seq 1 25); do
  (cd "$work" && SUMFORGE_JOURNAL="$work/make-journal.sqlite" "$root/build-bench/bin/sumforge" make whole divide \
    --digits 4,2 --problems 99 --copies 20 --seed "$(( run * 1000 ))" -o "$work/history.pdf" > /dev/null) ||
    fail "sumforge make (the journal's history) failed"
done
time_make "$work/make-journal.sqlite"
add_row "sumforge make: the same, journal on (median of 20)" "<= 7 ms" "$make_median ms" "$(at_most "$make_median" 7)"
add_row "sumforge make: the same, journal on, slowest of 20" "(none)" "$make_slowest ms" "-"
make_share=$(awk -v ms="$make_median" -v peer="$make_peer_ms" 'BEGIN { printf "%.3f", ms / peer }')
add_row "sumforge make, journal on, against the fastest peer ($make_peer_ms ms)" "<= 0.04" "$make_share" \
  "$(at_most "$make_share" 0.04)"
# The largest class set, 500 sets and their keys to two PDFs into the same journal: its peak
# memory (Debian's time), which the PDF printer keeps to about a page at a time.
(cd "$work" && SUMFORGE_JOURNAL="$work/make-journal.sqlite" /usr/bin/time -v -o "$work/copies-500.time" \
  "$root/build-bench/bin/sumforge" make whole divide --digits 4,2 --problems 99 --copies 500 \
  -o "$work/copies-500.pdf" --keys "$work/copies-500-keys.pdf" > /dev/null) || fail "sumforge make --copies 500 failed"
copies_mb=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 * 1024 / 1e6 }' "$work/copies-500.time")
add_row "sumforge make --copies 500, sheets and keys to two PDFs, journal on, peak memory" "<= 25 MB" "$copies_mb MB" \
  "$(at_most "$copies_mb" 25)"
