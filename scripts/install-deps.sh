#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need (and clang when OMBRIX_FUZZ=ON
# is set in the environment).
# Idempotent: when everything is present it installs nothing and does not touch apt's lists.
set -euo pipefail

packages=(
  build-essential g++ lld cmake ninja-build ccache pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-qpa-plugins
  nlohmann-json3-dev libfmt-dev libicu-dev libssl-dev libpng-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fontconfig
  xvfb xauth
)

# The fuzz build (OMBRIX_FUZZ=ON, the fuzz preset) needs clang with its libFuzzer and sanitizer runtimes;
# nothing else does, so they are installed only when asked for. Debian's clang only recommends the
# runtimes, which are not installed here, so they are named.
if [ "${OMBRIX_FUZZ:-OFF}" = "ON" ]; then
  packages+=(clang libclang-rt-dev)
fi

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
