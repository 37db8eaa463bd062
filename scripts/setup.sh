#!/usr/bin/env bash
# Installs what the suite needs to build and test from Debian's packages, when it can.
# Sourced by run.sh and test.sh; exits with the exact apt-get line when it cannot install.
set -euo pipefail

sumforge_packages=(
  g++ cmake make pkg-config
  libncurses-dev
  googletest libgtest-dev
  clang libclang-rt-14-dev
  tmux procps
  libcairo2-dev fonts-dejavu-core poppler-utils
  libbenchmark-dev time
  dpkg-dev file lintian man-db
  libsqlite3-dev zlib1g-dev libcli11-dev
  libcpp-httplib-dev libssl-dev openssl libsodium-dev chromium chromium-driver python3-selenium
  systemd strace sqlite3 curl
  libpango1.0-dev fonts-sil-andika libtomlplusplus-dev
  xvfb stterm xterm xdotool python3-xlib
  libicu-dev
  nginx
  gettext
  libboost-locale-dev
  libdmtx-dev
  libzip-dev
  nlohmann-json3-dev
  apache2
  libopencv-dev
  opencv-doc
  libpoppler-cpp-dev
)

sumforge_missing_packages() {
  local package missing=()
  for package in "${sumforge_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  echo "${missing[@]:-}"
}

sumforge_setup() {
  local missing
  missing=$(sumforge_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Sumforge needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    exit 1
  fi
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq </dev/null
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing </dev/null
}
