#!/usr/bin/env bash
# Installs what is missing and builds Serlix into ./build (Ninja, ccache).
# Extra arguments are passed to CMake's configure step (e.g. -DSX_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Relative paths in the cache keys: a clone in another folder hits the same cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime,time_macros}"

cmake -S . -B build -G Ninja "$@" >/dev/null
cmake --build build -j "$(nproc)"
