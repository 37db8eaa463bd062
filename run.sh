#!/usr/bin/env bash
# Installs what is missing, builds, and starts the suite at its title screen in demo/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
sumforge_setup
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
cd demo
exec ../build/bin/TITLEPG
