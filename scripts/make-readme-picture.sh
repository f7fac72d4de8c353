#!/usr/bin/env bash
# Makes the README's picture of the menu bar before and after hiding (docs/menu-bar-before-after.png)
# from the headless demo: runs `ombrix --headless` on the default scenario with
# resources/scripts/demo.json, then stacks the menu bar strip of the demo's picture before hiding and
# of its picture after hiding with `ombrix-bar-strips`.
#
# Builds the release build (OMBRIX_PRESET=test uses the test build instead). Installs what is missing
# first, as scripts/run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build-jobs.sh
./scripts/install-deps.sh
preset=${OMBRIX_PRESET:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target ombrix ombrix-bar-strips

build=build/$preset/src/host
out=build/readme-picture
picture=docs/menu-bar-before-after.png

# The default scenario's display: 1440 points wide at 2 pixels per point, a menu bar 24 points high.
scale=2
bar_height=$((24 * scale))
# The front app's menus end before 540 points; the status items, the divider first, start right of them.
left=$((540 * scale))

rm -rf "$out"
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/ombrix" --headless --scenario resources/scenarios/default.json \
  --script resources/scripts/demo.json --report "$out/report.json"
"$build/ombrix-bar-strips" --height "$bar_height" --left "$left" "$picture" \
  "$out/before-hiding.png" "$out/after-hiding.png"
