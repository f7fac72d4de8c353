#!/usr/bin/env bash
# Closes the one way around the libraries' include folders: a quoted include is first looked up beside
# the including file, so "../hiding/x.h" or, from src/panel/, "views/x.h" would reach a folder the
# library does not build on. Every quoted include in src/ and bench/ is therefore written from src/
# ("hiding/allowlist.h"), and no include anywhere climbs with "." or "..". Prints each offending line
# and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
while IFS= read -r -d '' file; do
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]] || continue
    path="${BASH_REMATCH[1]}"
    reason=
    if [[ "/$path/" == *"/../"* || "/$path/" == *"/./"* ]]; then
      reason="climbs with . or .."
    elif [[ "$file" != tests/* && ! -f "src/$path" ]]; then
      reason="is not written from src/"
    fi
    if [ -n "$reason" ]; then
      echo "$file:$line_number: include \"$path\" $reason" >&2
      status=1
    fi
  done <"$file"
done < <(find src tests bench -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

exit $status
