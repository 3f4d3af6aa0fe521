#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs; does nothing when they are
# already there. Usage: tools/deps.sh [extra packages...]
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libbox2d-dev librsvg2-dev
  libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev libthai-dev
  libmicrohttpd-dev libgnutls28-dev libpqxx-dev libhiredis-dev libssl-dev libzstd-dev
  libcpp-httplib-dev  # only the tests' and the load benchmark's HTTP client
  fonts-noto-core fonts-noto-cjk
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
  -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
