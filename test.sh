#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the Debian package, and fuzzing for 20 s.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
sumforge_setup
jobs=$(nproc)
for preset in default sanitize; do
  echo "== tests: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done
echo "== package"
bash tests/package/package_test.sh
echo "== fuzz"
bash fuzz/run.sh 20
