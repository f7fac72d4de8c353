#!/usr/bin/env bash
# Installs what is missing, checks the formatting and that includes keep to the libraries, builds the
# test build (AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors) and runs every test,
# building and testing with CMAKE_BUILD_PARALLEL_LEVEL jobs at once when it is set, else one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build-jobs.sh
./scripts/install-deps.sh
./scripts/check-format.sh
./scripts/check-includes.sh
cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"
