#!/usr/bin/env bash
# Installs the Debian packages that are missing for building GDQuarnel; with --test also those
# that the test suite needs (tests of keys, focus and layout run on a virtual X display; locales
# gives localedef, which makes the locale with multi-byte separators that one test needs); and
# any further packages named after it (as scripts/screenshots.sh names its tools).
# fonts-liberation2 holds the faces the windows are drawn in.
#
#   scripts/install-deps.sh [--test] [PACKAGE...]
set -euo pipefail

packages=(cmake ninja-build g++ qt6-base-dev libcurl4-openssl-dev pkg-config fonts-liberation2)
if [ "${1:-}" = "--test" ]; then
    shift
    packages+=(libgtest-dev libgmock-dev xvfb xauth xdotool locales)
    # The format check; clang and libFuzzer's runtime for the short fuzz run.
    packages+=(clang-format clang libclang-rt-14-dev)
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "$0: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
