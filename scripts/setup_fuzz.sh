#!/usr/bin/env bash
# Installs what the fuzz targets need beyond scripts/setup.sh: clang and its libFuzzer
# runtime (Debian's clang 14 keeps libFuzzer in libclang-rt-14-dev). Used only by
# scripts/fuzz.sh and CI; the game itself builds with GCC.
set -euo pipefail

packages=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup_fuzz: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
