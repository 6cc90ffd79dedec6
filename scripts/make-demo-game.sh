#!/usr/bin/env bash
# Makes a demo Grimmerdeep game folder: marker files, content folders, a download cache with
# its index "Cache.ini" and one mod folder.  Plain bash and coreutils only.
#
#   scripts/make-demo-game.sh DIR
#
# DIR must not exist yet or be empty.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 DIR" >&2
    exit 2
fi
game=$1
if [ -e "$game" ] && [ -n "$(ls -A "$game" 2>/dev/null)" ]; then
    echo "$0: $game exists and is not empty" >&2
    exit 1
fi

mkdir -p "$game"
cd "$game"

# A small file with some text in it, dated.
put() { # path text date
    mkdir -p "$(dirname "$1")"
    printf '%s\n' "$2" >"$1"
    touch -d "$3" "$1"
}

# --- System: the marker files, a code package and a stand-in for the game's command-line tool.
put System/D3DDrv.int "[Public]" "2023-11-02 18:00:00"
put System/GD-Offices.int "[Public]" "2023-11-02 18:00:00"
put System/ZREngine.u "Vorgal engine core package (demo)" "2023-11-02 18:00:00"
put System/Core.u "Vorgal core package (demo)" "2023-11-02 18:00:00"
put System/Default.ini "[Engine.Engine]" "2023-11-02 18:00:00"
cat >System/ucc <<'EOF'
#!/bin/sh
# Stand-in for the game's command-line tool: says what it was asked to do.
echo "ucc (demo stand-in) in $(pwd)"
echo "asked to run: $*"
case "$1" in
    compress) echo "Compressing $2 ... done." ;;
    dumpint) echo "Writing the localisation file of $2 ... done." ;;
    exportcache) echo "Exporting the cache entries of $2 ... done." ;;
    *) echo "Unknown command: $1" ;;
esac
exit 0
EOF
chmod 755 System/ucc

# --- Content folders, a few files each.
put Maps/DM-Ashgate.rom "map" "2023-11-02 18:00:00"
put Maps/CTF-Hollowmere.rom "map" "2023-11-02 18:00:00"
put Maps/Entry.rom "map" "2023-11-02 18:00:00"
put Textures/GenericStone.utx "textures" "2023-11-02 18:00:00"
put Textures/RuneSigns.utx "textures" "2023-11-02 18:00:00"
put Sounds/AmbientCaves.uax "sounds" "2023-11-02 18:00:00"
put Sounds/Weapons.uax "sounds" "2023-11-02 18:00:00"
put Music/Deepwater.ogg "music" "2023-11-02 18:00:00"
put Music/Menu.ogg "music" "2023-11-02 18:00:00"
put StaticMeshes/RuinPillars.usx "meshes" "2023-11-02 18:00:00"
put StaticMeshes/Crates.usx "meshes" "2023-11-02 18:00:00"
put Animations/Goblin.ukx "animations" "2023-11-02 18:00:00"
put Animations/Wolf.ukx "animations" "2023-11-02 18:00:00"
put ForceFeedback/Rumble.ifr "force feedback" "2023-11-02 18:00:00"

# --- One mod folder with its own Maps folder.
put DemoMod/Maps/DM-DemoArena.rom "mod map" "2024-01-15 20:30:00"
put DemoMod/Textures/DemoArena.utx "mod textures" "2024-01-15 20:30:00"

# --- The download cache.  Each key is 32 upper-case hexadecimal digits, as the game writes them.
mkdir -p Cache
key() { printf '%s' "$1" | md5sum | cut -c1-32 | tr 'a-f' 'A-F'; }

# name  date of its cache file  (empty date: the file is missing)
entries=(
    # first session
    "DM-Cragspire.rom|2024-03-09 14:02:10"
    "CragspireTex.utx|2024-03-09 14:02:16"
    "CragspireAmb.uax|2024-03-09 14:03:02"
    # second session, about three hours later
    "CTF-Saltmarsh.rom|2024-03-09 17:41:34"
    "SaltmarshWaves.ogg|2024-03-09 17:41:50"
    "MarshProps.usx|2024-03-09 17:42:08"
    "LostLantern.utx|"
    "MarshCreatures.ukx|2024-03-09 17:43:22"
    # third session, the next day
    "GrimMutators.u|2024-03-10 11:15:40"
    "GrimMutators.int|2024-03-10 11:15:42"
    "BR-Emberfall.rom|2024-03-10 11:16:30"
)

{
    printf '[Cache]\n'
    for e in "${entries[@]}"; do
        name=${e%%|*}
        printf '%s=%s\n' "$(key "$name")" "$name"
    done
} >Cache/Cache.ini

for e in "${entries[@]}"; do
    name=${e%%|*}
    when=${e#*|}
    [ -n "$when" ] || continue
    k=$(key "$name")
    file=Cache/$k.uxx
    # One file stored under its key, a hyphen and a number.
    [ "$name" = "BR-Emberfall.rom" ] && file=Cache/$k-1.uxx
    put "$file" "cached $name" "$when"
done

# A cache file that no key of the index accounts for.
put "Cache/$(key "OrphanedDownload").uxx" "orphaned download" "2024-03-08 22:05:00"
touch -d "2024-03-10 11:16:31" Cache/Cache.ini

echo "Demo game folder made: $(pwd)"
