#!/usr/bin/env bash
# Builds GDQuarnel, makes a demo Grimmerdeep folder under demo/ and starts the program from the
# demo's System folder, where it finds its game by itself.
#
#   scripts/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

generator=()
[ -f build/CMakeCache.txt ] || { command -v ninja >/dev/null 2>&1 && generator=(-G Ninja); }
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGDQ_BUILD_TESTS=OFF
cmake --build build --target GDQuarnel --parallel "$(nproc)"

game=$root/demo/Grimmerdeep
if [ ! -d "$game" ]; then
    bash scripts/make-demo-game.sh "$game"
fi
cp -f build/GDQuarnel build/GDQuarnel.txt "$game/System/"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: run this from a desktop session (DISPLAY or WAYLAND_DISPLAY unset)." >&2
    echo "The program is ready in $game/System/GDQuarnel" >&2
    exit 1
fi
cd "$game/System"
exec ./GDQuarnel
