# Sourced by the scripts that build: sets `jobs`, the number of build and test jobs run at once. It is
# CMAKE_BUILD_PARALLEL_LEVEL when set, as CMake reads it for a build, else every core; ctest takes the
# same number.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs from 1 up, not \"$jobs\"" >&2
  exit 2
fi
