# The make rows, sourced by bench.sh (it uses its add_row, within, fail, $root and $work): one whole
# `sumforge make` process printing a 99-problem division set to a PDF, its journal off, as the
# median and the slowest of 20 runs; then the same with a journal, which keeps its write-ahead log
# between runs (one disk flush a make, no copying of the log into the file at every close).
cmake --build --preset bench -j"$(nproc)" --target sumforge
echo "== sumforge make: a 99-problem division set to PDF"
make_ms=()
pushd "$work" > /dev/null
for run in $(seq 1 20); do
  # Bash's own clock: a `date` process would be timed too.
  start=${EPOCHREALTIME/./}
  SUMFORGE_JOURNAL=off "$root/build-bench/bin/sumforge" make whole divide --digits 4,2 --problems 99 --seed "$run" \
    -o "$work/make.pdf" > /dev/null || fail "sumforge make failed"
  make_ms+=("$(( ${EPOCHREALTIME/./} - start ))")
done
popd > /dev/null
journal_ms=()
for run in $(seq 1 20); do
  start=${EPOCHREALTIME/./}
  SUMFORGE_JOURNAL="$work/bench-journal.sqlite" "$root/build-bench/bin/sumforge" make whole divide --digits 4,2 \
    --problems 99 --seed "$run" -o "$work/make-journaled.pdf" > /dev/null || fail "sumforge make with a journal failed"
  journal_ms+=("$(( ${EPOCHREALTIME/./} - start ))")
done
rm -f "$work/make-journaled.pdf"
mapfile -t journal_sorted < <(printf '%s\n' "${journal_ms[@]}" | sort -n)
journal_median=$(awk -v us="${journal_sorted[9]}" 'BEGIN { printf "%.1f", us / 1000 }')
mapfile -t make_sorted < <(printf '%s\n' "${make_ms[@]}" | sort -n)
make_median=$(awk -v us="${make_sorted[9]}" 'BEGIN { printf "%.1f", us / 1000 }')
make_slowest=$(awk -v us="${make_sorted[19]}" 'BEGIN { printf "%.1f", us / 1000 }')
add_row "sumforge make: a 99-problem division set to PDF, whole process (median of 20)" "< 10 ms" \
  "$make_median ms" "$(within "$make_median" 10)"
add_row "sumforge make: the same, slowest of 20" "(none)" "$make_slowest ms" "-"
add_row "sumforge make: the same with the journal on (median of 20; it was 1.5 ms slower with a checkpoint at every close)" \
  "<= 7 ms" "$journal_median ms" "$(at_most "$journal_median" 7)"
