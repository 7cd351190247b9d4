#!/usr/bin/env bash
# Installs the Debian 12 packages Tessaran needs, those that are missing only.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev qt6-charts-dev libgl1-mesa-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev libfmt-dev libtomlplusplus-dev xvfb xauth gnuplot-nox)
if [ "${TESSARAN_SANITIZE_DEPS:-0}" = 1 ]; then packages+=(clang-14 libclang-rt-14-dev); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
