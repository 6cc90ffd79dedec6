#!/usr/bin/env bash
# The whole test suite, as CI runs it. Exits non-zero when anything fails.
#   1. the format check (scripts/check-format.sh);
#   2. the suite built with AddressSanitizer and UndefinedBehaviorSanitizer (Debug, leak checking
#      on, no recovery from any report) into build-tests-san/ and run: the end-to-end tests start
#      the sanitized program;
#   3. the plain build (RelWithDebInfo, as scripts/run.sh builds the program) into build-tests/ and
#      the suite run again on it;
#   4. a short run of every fuzz target from its seeds (scripts/fuzz-smoke.sh), when clang is there.
# Both builds treat warnings as errors; a ctest that finds no tests fails.
#
#   scripts/test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh --test

bash scripts/check-format.sh

jobs=$(nproc)

# Configures, builds and runs the suite in one build directory: DIR BUILD_TYPE [CMAKE_OPTION...]
suite() {
    local dir=$1 type=$2
    shift 2
    local generator=()
    [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
    cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE="$type" -DGDQ_BUILD_TESTS=ON -DGDQ_WERROR=ON "$@"
    cmake --build "$dir" --parallel "$jobs"
    ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 300 -j "$jobs"
}

echo "== The suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-tests-san/)"
suite build-tests-san Debug -DGDQ_SANITIZE=ON

echo "== The suite on the plain build (build-tests/)"
suite build-tests RelWithDebInfo -DGDQ_SANITIZE=OFF

if [ ! -f scripts/fuzz-smoke.sh ]; then
    echo "== Fuzz smoke run skipped: scripts/fuzz-smoke.sh is not there."
elif ! command -v clang++ >/dev/null 2>&1; then
    echo "== Fuzz smoke run skipped: clang++ is missing (scripts/install-deps.sh --test installs it)."
else
    echo "== A short run of every fuzz target (scripts/fuzz-smoke.sh)"
    bash scripts/fuzz-smoke.sh
fi
