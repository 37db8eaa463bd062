#!/usr/bin/env bash
# Installs what is missing and builds the Debian package sumforge_VERSION_ARCH.deb into DIR (by
# default this folder), from a build of its own in build-package/ with Debian's compiler flags.
# Usage: ./package.sh [DIR]
set -euo pipefail
destination=$(realpath -m -- "${1:-$(dirname "$0")}")
cd "$(dirname "$0")"
source scripts/setup.sh
sumforge_setup
build=build-package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  >/dev/null
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
rm -f "$build"/sumforge_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
mkdir -p "$destination"
for package in "$build"/sumforge_*.deb; do
  mv "$package" "$destination/"
  echo "$destination/$(basename "$package")"
done
