# The per-pupil row, sourced by bench.sh (it uses its add_row, at_most, fail, $root and $work): one
# whole `sumforge make --class` process making a 30-pupil class's sheets in three tiers (two in
# large print) with their keys to PDF, with a scratch journal as in use, the median of 10 runs.
cmake --build --preset bench -j"$(nproc)" --target sumforge
echo "== sumforge make --class: a 30-pupil class in three tiers to PDF"
pupil_work="$work/pupils"
mkdir -p "$pupil_work"
{
  echo "name,tier,print,notes"
  for index in $(seq 1 30); do
    print=normal
    [ "$index" = 4 ] || [ "$index" = 18 ] && print=large
    echo "Pupil $index,$((index % 3 + 1)),$print,"
  done
} > "$pupil_work/class.csv"
printf '[tier.1]\npreset = "drill-times-0-5"\n[tier.2]\npreset = "drill-times-0-10"\n[tier.3]\npreset = "g3-add-subtract-within-1000"\n' \
  > "$pupil_work/tiers.toml"
pupil_journal="$pupil_work/journal.sqlite"
SUMFORGE_JOURNAL=$pupil_journal "$root/build-bench/bin/sumforge" class add 30A "$pupil_work/class.csv" > /dev/null ||
  fail "sumforge class add failed"
pupil_ms=()
for run in $(seq 1 10); do
  start=${EPOCHREALTIME/./}
  SUMFORGE_JOURNAL=$pupil_journal "$root/build-bench/bin/sumforge" make --class 30A --sheet "$pupil_work/tiers.toml" \
    --seed "$run" -o "$pupil_work/class.pdf" > /dev/null < /dev/null || fail "sumforge make --class failed"
  pupil_ms+=("$(( ${EPOCHREALTIME/./} - start ))")
done
mapfile -t pupil_sorted < <(printf '%s\n' "${pupil_ms[@]}" | sort -n)
pupil_median=$(awk -v us="${pupil_sorted[4]}" -v next_us="${pupil_sorted[5]}" 'BEGIN { printf "%.1f", (us + next_us) / 2000 }')
add_row "sumforge make --class: 30 pupils, three tiers, sheets and keys to PDF, journal on (median of 10)" "<= 150 ms" \
  "$pupil_median ms" "$(at_most "$pupil_median" 150)"
