#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts `ombrix` on the default scenario in a
# window. With no display (none named, or one that cannot be opened) it runs the default scenario
# headless with the demo script instead and says where the report and the pictures went. Extra
# arguments go to `ombrix` in the window case. CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of
# build jobs (else one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build-jobs.sh
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target ombrix

binary=build/release/src/host/ombrix
scenario=resources/scenarios/default.json

# The status `ombrix` ends with when no display could be opened.
no_display=3

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  status=0
  "$binary" --scenario "$scenario" "$@" || status=$?
  if [ "$status" -ne "$no_display" ]; then
    exit "$status"
  fi
fi

out=build/run
mkdir -p "$out"
"$binary" --headless --scenario "$scenario" --script resources/scripts/demo.json \
  --report "$out/report.json" --screenshot "$out/screen.png"
echo "No display: ran the default scenario headless with the demo script (resources/scripts/demo.json)."
# What the demo did, from the report's log: the icons dragged across the divider, the hiding in force,
# the hidden icon's menu opened from the panel, and the release when Ombrix quit, after which every icon
# is back.
grep -o '"message": "\(you dragged [^"]*\|state: active[^"]*\|open [^"]*: opened by [^"]*\|terminating: released[^"]*\)"' \
  "$out/report.json" | sed 's/^"message": "\(.*\)"$/  \1/' || true
echo "Report:     $out/report.json (the pictures are listed above)"
