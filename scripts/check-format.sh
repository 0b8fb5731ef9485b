#!/usr/bin/env bash
# Checks that every C and C++ file of the project is formatted as .clang-format says, and names
# the files that are not (clang-format -i FILE fixes one). Exits 1 if any is not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "missing clang-format (scripts/setup.sh installs it)"; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Files git knows of that are still there (one deleted but not yet committed is left out).
  mapfile -t files < <(git ls-files -z -- '*.cpp' '*.h' '*.c' '*.cc' '*.hpp' |
    xargs -0 -r ls -d 2>/dev/null)
else
  mapfile -t files < <(find src tests bench fuzz tools -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cc' -o -name '*.hpp' \) 2>/dev/null)
fi
((${#files[@]})) || { echo "format: no C or C++ file to check"; exit 0; }
# One clang-format over every file: it reports each line that differs as
# "FILE:LINE:COLUMN: error: code should be clang-formatted".
status=0
report=$(clang-format --style=file --dry-run --Werror "${files[@]}" 2>&1) || status=$?
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
  <<<"$report" | sort -u)
if ((${#bad[@]})); then
  echo "not formatted as .clang-format says (clang-format -i FILE):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
if ((status)); then
  # Failed for another reason (a file it cannot read, a broken .clang-format): say what it said.
  echo "clang-format failed (exit $status):"
  printf '%s\n' "$report"
  exit 1
fi
echo "format: ${#files[@]} files formatted as .clang-format says"
