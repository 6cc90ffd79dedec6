#!/usr/bin/env bash
# Makes the README's screenshots under a virtual X display: the main window on its cache tab and on
# its Maps tab, and the about box, each at the size it opens with, from the demo game folder of
# scripts/make-demo-game.sh. Installs the Debian packages it needs when it runs as root (or with
# sudo), else names them.
#
#   scripts/screenshots.sh
#
# Writes docs/main-cache.png, docs/main-maps.png and docs/about.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The build's packages, and Xvfb, xdotool to find the windows and drive them, xwd (x11-apps) and
# netpbm to make the PNGs.
bash scripts/install-deps.sh xvfb xauth xdotool x11-apps netpbm
generator=()
[ -f build/CMakeCache.txt ] || { command -v ninja >/dev/null 2>&1 && generator=(-G Ninja); }
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGDQ_BUILD_TESTS=OFF >/dev/null
cmake --build build --target GDQuarnel --parallel "$(nproc)"

work=$(mktemp -d /tmp/gdq.XXXXXX) # a short path, so the status line shows whole
xvfb_pid=
program_pid=
finish() {
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# The demo game with the program in its System folder; settings that make start-up ask nothing.
game=$work/Grimmerdeep
bash scripts/make-demo-game.sh "$game" >/dev/null
cp build/GDQuarnel build/GDQuarnel.txt "$game/System/"
version=$(sed -n 's/^project(GDQuarnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$work/config/GDQuarnel" "$work/runtime"
chmod 700 "$work/runtime"
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n"FirstRun"=dword:00000000\n"LastRunVersion"="%s"\n' \
    "$version" >"$work/config/GDQuarnel/registry.reg"

# Xvfb picks a free display and writes its number once it takes clients; -noreset, or the reset
# when the last client (an xdotool run) leaves would drop the program's connection made meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "$0: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

(
    cd "$game/System"
    exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORMTHEME -u QT_SCALE_FACTOR QT_QPA_PLATFORM=xcb LC_ALL=C \
        XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" ./GDQuarnel
) >"$work/program.log" 2>&1 &
program_pid=$!

# The id of the visible window whose caption is $1, waited for.
window() {
    timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n1
}

# Writes window $1 as PNG $2 once two grabs in a row come out the same (the window has painted)
# and, when $3 names an earlier grab, different from that one.
grab() {
    local previous= current= before=${3:-}
    for _ in $(seq 150); do
        xwd -silent -id "$1" >"$work/grab.xwd"
        current=$(md5sum <"$work/grab.xwd")
        [ "$current" = "$previous" ] && [ "$current" != "$before" ] && break
        previous=$current
        sleep 0.2
    done
    last=$current
    xwdtopnm <"$work/grab.xwd" 2>/dev/null | pnmtopng >"$2" 2>/dev/null
    echo "Wrote $2"
}

# How many windows of the program are on screen.
shown() {
    xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l
}

mkdir -p docs
main=$(window '^Grimmerdeep Retail Quarnel$')
[ -n "$main" ] || { echo "$0: the main window did not come up" >&2; cat "$work/program.log" >&2; exit 1; }
xdotool windowfocus --sync "$main"
grab "$main" docs/main-cache.png

# The Maps tab, second in the tab row: a click on it.
xdotool mousemove --window "$main" 63 30 click 1
grab "$main" docs/main-maps.png "$last"

# Help, About from the keyboard (a key that comes before the menu is up is lost: tried again);
# Enter closes the box.
about=
for _ in 1 2 3; do
    xdotool windowfocus --sync "$main"
    before=$(shown)
    xdotool key --clearmodifiers alt+h
    for _ in $(seq 50); do [ "$(shown)" -gt "$before" ] && break; sleep 0.1; done
    xdotool key a
    about=$(timeout 10 xdotool search --sync --onlyvisible --name '^About$' | head -n1) && [ -n "$about" ] && break
    xdotool key Escape
done
[ -n "$about" ] || { echo "$0: the about box did not come up" >&2; exit 1; }
grab "$about" docs/about.png
xdotool key Return
