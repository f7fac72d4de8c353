#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need. The test and fuzz builds
# compile with clang under its sanitizers; Debian's clang only recommends its sanitizer and fuzzer
# runtimes, which are not installed here, so they are named.
# Idempotent: when everything is present it installs nothing and does not touch apt's lists.
set -euo pipefail

packages=(
  build-essential g++ lld cmake ninja-build ccache pkg-config git clang-format
  clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-qpa-plugins
  nlohmann-json3-dev libfmt-dev libicu-dev libssl-dev libpng-dev zlib1g-dev
  libjpeg-dev libtiff-dev libheif-dev libpoppler-cpp-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter fonts-dejavu-core fontconfig
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
