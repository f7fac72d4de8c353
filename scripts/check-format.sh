#!/usr/bin/env bash
# Fails when a C++ file in src/, tests/ or bench/ is not laid out as clang-format lays it out with the
# root .clang-format, and names every such line. Mend with: clang-format -i <file>...
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run -Werror
