#!/usr/bin/env bash
# Times a cold run of the README's test command as CI may have it: a fresh clone of this checkout's
# current commit (uncommitted changes are not in it) in a temporary folder, pinned to two cores, with the
# compiler cache disabled. Prints the minutes of the whole run, of the build and of the tests, the five
# slowest test processes, and fails when the test command fails.
#
#   scripts/time-cold-run.sh            # pinned to cores 0 and 1
#   OMBRIX_COLD_CPUS=2,3 scripts/time-cold-run.sh
#   OMBRIX_COLD_KEEP=1 scripts/time-cold-run.sh   # keeps the clone, its build log and .ninja_log
set -euo pipefail
cd "$(dirname "$0")/.."

cpus=${OMBRIX_COLD_CPUS:-0,1}
clone=$(mktemp -d "${TMPDIR:-/tmp}/ombrix-cold.XXXXXX")
if [ "${OMBRIX_COLD_KEEP:-0}" = "1" ]; then
  echo "the clone stays in $clone"
else
  trap 'rm -rf "$clone"' EXIT
fi

git clone --quiet --no-hardlinks "$PWD" "$clone/ombrix"
echo "cold run of $(git -C "$clone/ombrix" rev-parse --short HEAD) on cores $cpus, without the compiler cache"

# The test command's output is passed through as it comes; the moment CTest starts (its "Test project"
# line) divides the build from the tests. Each of CTest's result lines ("12/340 Test #57: Name .....
# Passed   3.21 sec") gives one test process's seconds.
start=$(date +%s)
tests_started=
status=0
timings=()
result_line='^ *[0-9]+/[0-9]+ +Test +#[0-9]+: (.*[^ ]) \.+ *(.*[^ ]) +([0-9]+\.[0-9]+) sec$'
while IFS= read -r line; do
  if [[ "$line" =~ ^ombrix-cold-run-status\ ([0-9]+)$ ]]; then
    status=${BASH_REMATCH[1]}
    continue
  fi
  printf '%s\n' "$line"
  if [ -z "$tests_started" ] && [[ "$line" == "Test project "* ]]; then
    tests_started=$(date +%s)
  fi
  if [[ "$line" =~ $result_line ]]; then
    timings+=("${BASH_REMATCH[3]} ${BASH_REMATCH[1]}")
  fi
done < <(
  set +e
  cd "$clone/ombrix" && CCACHE_DISABLE=1 taskset -c "$cpus" ./scripts/test.sh 2>&1
  echo "ombrix-cold-run-status $?"
)
end=$(date +%s)

minutes() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'; }
echo "cold run: $(minutes $((end - start))) minutes in all"
if [ -n "$tests_started" ]; then
  echo "  install, checks, configure and build: $(minutes $((tests_started - start))) minutes"
  echo "  tests: $(minutes $((end - tests_started))) minutes"
fi
if [ "${#timings[@]}" -gt 0 ]; then
  echo "  the five slowest test processes:"
  printf '%s\n' "${timings[@]}" | sort -rn | head -n 5 | awk '{ s = $1; sub(/^[^ ]+ /, ""); printf "    %6.1f s  %s\n", s, $0 }'
fi
if [ "$status" -ne 0 ]; then
  echo "the test command failed (exit status $status)"
fi
exit "$status"
