#!/usr/bin/env bash
# Configures (once) and builds into build/: everything, or only the targets
# named (./run: scripts/build.sh programs, the window and the command line).
set -euo pipefail
cd "$(dirname "$0")/.."
# Configured every time (half a second): a build/ of an older checkout may
# not know the targets named yet.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
else
  cmake -S . -B build >/dev/null
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
