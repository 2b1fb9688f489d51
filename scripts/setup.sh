#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test.
# Safe to run again: apt-get only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libbullet-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libspdlog-dev libfmt-dev
  libglm-dev libcurl4-openssl-dev libcpp-httplib-dev libstb-dev
  libsdl2-dev libsdl2-ttf-dev libepoxy-dev libharfbuzz-dev libfontconfig-dev libfribidi-dev
  libnotify-dev
  libtinygltf-dev
  libgtest-dev libgmock-dev libbenchmark-dev hyperfine
  xvfb xauth mesa-utils libgl1-mesa-dri
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "setup: ${#missing[@]} of ${#packages[@]} Debian packages are missing: ${missing[*]}"
  echo "setup: updating the package lists (apt-get update${SUDO:+, through sudo})"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  echo "setup: packages installed"
else
  echo "setup: all ${#packages[@]} Debian packages the game needs are installed"
fi
