#!/usr/bin/env bash
# Builds GDQuarnel with its test suite into build-tests/ and runs every test through CTest.
# Exits non-zero when anything fails.
#
#   scripts/test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh --test

jobs=$(nproc)
generator=()
[ -f build-tests/CMakeCache.txt ] || { command -v ninja >/dev/null 2>&1 && generator=(-G Ninja); }
cmake -S . -B build-tests "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGDQ_BUILD_TESTS=ON
cmake --build build-tests --parallel "$jobs"
ctest --test-dir build-tests --output-on-failure --timeout 300 -j "$jobs"
