#!/usr/bin/env bash
# Installs what is missing, checks the formatting and that includes keep to the libraries, builds the
# test build (AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-format.sh
./scripts/check-includes.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"
