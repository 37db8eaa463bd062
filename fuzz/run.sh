#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them side by side for a bounded time (seconds, 20
# unless given), each on a copy of its seed corpus so that the repository's corpus does not grow.
# Fails when a target crashes, hangs or breaks a promise; the input that did it is kept in
# build-fuzz/artifacts/<target>/ for a regression test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
targets=(input_conversion item_reader format_number printer_stream print_reader key_decoder line_input worksheet class_list
  practice_form
  request_framing)
# Memory limits beyond libFuzzer's own: the reader of printer streams promises bounded memory. The
# resident limit leaves room for AddressSanitizer's shadow and quarantine, which count in it; no
# one allocation may pass 256 MB.
declare -A limits=([print_reader]="-rss_limit_mb=1536 -malloc_limit_mb=256")

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A pids
for target in "${targets[@]}"; do
  cp -r "fuzz/corpus/$target" "$work/$target"
  mkdir -p "build-fuzz/artifacts/$target"
  # shellcheck disable=SC2086 # the limits are several options
  "build-fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=0 ${limits[$target]:-} \
    -artifact_prefix="build-fuzz/artifacts/$target/" "$work/$target" >"$work/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$target.log")"
  else
    tail -n 40 "$work/$target.log"
    echo "fuzz_$target FAILED; its input is in build-fuzz/artifacts/$target/" >&2
    failed=1
  fi
done
exit "$failed"
