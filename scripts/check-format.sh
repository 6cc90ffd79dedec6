#!/usr/bin/env bash
# Fails, naming the files and the command that formats them, when a source file is not formatted
# by .clang-format.
#
#   scripts/check-format.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

mapfile -t files < <(find about cache folders main platform results tests bench fuzz \
    \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
unformatted=()
for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then
        unformatted+=("$f")
    fi
done
if [ ${#unformatted[@]} -ne 0 ]; then
    echo "These files are not formatted as .clang-format says:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "Format them with: clang-format -i ${unformatted[*]}" >&2
    exit 1
fi
echo "All ${#files[@]} source files are formatted."
