#!/usr/bin/env bash
# Makes the packages into dist/ with CPack, each from its build: the Debian
# package from build/ (scripts/build.sh), the zip for Windows store PCs from
# build-windows/ (scripts/windows-check.sh); builds their programs first where
# they are out of date. Then checks them (scripts/check-packages.sh).
#   dist/update-selling-price_VERSION_amd64.deb
#   dist/update-selling-price-VERSION-windows-x64.zip
set -euo pipefail
cd "$(dirname "$0")/.."

builds=(build build-windows)
for build in "${builds[@]}"; do
  if [ ! -f "$build/CPackConfig.cmake" ]; then
    echo "error: $build/ is not configured: run scripts/build.sh and scripts/windows-check.sh first" >&2
    exit 1
  fi
done

# Only this version's packages, freshly made, are left to check.
mkdir -p dist
rm -f dist/update-selling-price_*_amd64.deb dist/update-selling-price-*-windows-x64.zip
for build in "${builds[@]}"; do
  cmake --build "$build" -j"$(nproc)" --target programs
  cpack --config "$build/CPackConfig.cmake" -B "$PWD/$build/cpack" >/dev/null
done

scripts/check-packages.sh
