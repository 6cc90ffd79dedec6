#!/usr/bin/env bash
# A short run of every fuzz target from its seed corpus, so that a regression in a parser fails.
# Configures and builds build-fuzz/ with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), copies each seed corpus from fuzz/corpus/ into the build directory
# (nothing under the repository changes), runs each target, and exits non-zero on any crash,
# sanitizer report, leak, time-out or broken check, naming the target, its log and its artifacts.
#
#   scripts/fuzz-smoke.sh [TARGET...]     every target when none is named
#
# Environment: GDQ_FUZZ_SECONDS seconds per target (20), GDQ_FUZZ_JOBS targets at once (3),
# GDQ_FUZZ_BUILD_DIR the build directory (build-fuzz), GDQ_BUILD_JOBS compile jobs (8).
# Needs the Debian packages clang and libclang-rt-14-dev beside the build's usual ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GDQ_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${GDQ_FUZZ_SECONDS:-20}
parallel=${GDQ_FUZZ_JOBS:-3}
compile_jobs=${GDQ_BUILD_JOBS:-8}

if ! command -v clang++ >/dev/null; then
    echo "fuzz-smoke: clang++ not found; install it with: apt-get install clang libclang-rt-14-dev" >&2
    exit 2
fi

CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGDQ_BUILD_FUZZ=ON -DGDQ_BUILD_TESTS=OFF >"$build.configure.log" 2>&1 || {
    cat "$build.configure.log" >&2
    exit 2
}
rm -f "$build.configure.log"
cmake --build "$build" --target fuzz -j "$compile_jobs"

if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(find "$root/fuzz/corpus" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
fi

# One target: a fresh copy of its seeds, its dictionary when it has one, a bounded run.
run_one() {
    local target=$1
    local work="$build/fuzz-smoke/$target"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp -R "$root/fuzz/corpus/$target/." "$work/corpus/"
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$work/artifacts/")
    if [ -f "$root/fuzz/$target.dict" ]; then
        options+=(-dict="$root/fuzz/$target.dict")
    fi
    "$build/fuzz/$target" "${options[@]}" "$work/corpus" >"$work/log" 2>&1
}

# The targets' files lie in a folder of this run, on /dev/shm when there is one, removed at the end
# also after a crash.
scratch=$(mktemp -d /dev/shm/gdq-fuzz-smoke.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export GDQ_FUZZ_TMPDIR=$scratch

failed=()
declare -A pids=()
finish() {
    local target=$1
    local work="$build/fuzz-smoke/$target"
    if wait "${pids[$target]}" && ! grep -qE '^(==[0-9]+== ?ERROR|SUMMARY: |broken: )|runtime error:' "$work/log"; then
        local stats
        stats=$(grep -E '#[0-9]+[[:space:]]+DONE' "$work/log" | tail -1 | sed -E 's/.*DONE +//') || true
        echo "fuzz-smoke: $target clean: $stats"
    else
        echo "fuzz-smoke: $target FAILED; log $work/log, artifacts $work/artifacts/" >&2
        grep -E -m 12 'broken:|ERROR|SUMMARY|runtime error' "$work/log" >&2 || true
        failed+=("$target")
    fi
    unset "pids[$target]"
}

for target in "${targets[@]}"; do
    if [ ! -x "$build/fuzz/$target" ] || [ ! -d "$root/fuzz/corpus/$target" ]; then
        echo "fuzz-smoke: no target $target with a seed corpus" >&2
        failed+=("$target")
        continue
    fi
    while [ "${#pids[@]}" -ge "$parallel" ]; do
        oldest=""
        for t in "${targets[@]}"; do
            if [ -n "${pids[$t]+x}" ]; then
                oldest=$t
                break
            fi
        done
        finish "$oldest"
    done
    run_one "$target" &
    pids[$target]=$!
done
for target in "${targets[@]}"; do
    if [ -n "${pids[$target]+x}" ]; then
        finish "$target"
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz-smoke: ${#failed[@]} target(s) failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz-smoke: all ${#targets[@]} targets ran ${seconds}s clean."
