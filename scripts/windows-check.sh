#!/usr/bin/env bash
# The Windows build, checked from Debian: cross-builds the layers that are
# ported to Windows, with their tests, for 64-bit Windows (MinGW-w64, POSIX
# threads, linked statically) into build-windows/, and runs those tests under
# Wine, headless, in a Wine prefix of their own inside build-windows/.
# Installs what is missing first. The window program's test needs an X
# display for Wine: a virtual one (Xvfb) runs while the tests do.
#
# Tests that need a Firebird database or server stay Linux-only: the Linux
# build (./test) runs them; Debian has no Firebird for Windows.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Windows tests' own GoogleTest is built from Debian's sources of it.
# firebird-dev: the Firebird client's headers, all the Windows build needs of
# it (fbclient.dll is loaded at run time). binutils-mingw-w64-x86-64 (with
# the compiler): windres, for the window's manifest and version.
scripts/install-missing.sh --no-install-recommends \
  cmake g++-mingw-w64-x86-64-posix googletest wine wine64 firebird-dev xvfb

# Built for Windows, with their tests that need no database.
layers="platform;pricing;firebird;update;journal;settings;window;winapp;cli"
build=build-windows

started=$SECONDS
# Configured again when the layers changed since (an older checkout's cache).
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -qxF "BUILD_LAYERS:STRING=$layers" "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_LAYERS="$layers" -DDATABASE_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
built=$SECONDS

# No display of the machine's, no Mono or Gecko to offer, no debug chatter.
export WINEPREFIX="$PWD/$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  wineboot --init >/dev/null 2>&1
fi
. scripts/virtual-display.sh
start_virtual_display
# Wine's own services (its desktop among them) start here, on that display
# and outside every test's output: started by a test, they would hold that
# test's output open, and so the test, until the last program of the prefix
# had ended. Those of an earlier run (without the display) go first.
wineserver -k 2>/dev/null || true
wineserver -p30
wine cmd /c exit >/dev/null 2>&1 </dev/null
echo "Tests under Wine (those that need Firebird run only in the Linux build):"
status=0
ctest --test-dir "$build" --output-on-failure --timeout 900 -j"$(nproc)" || status=$?
# The prefix's wineserver, and the display, end with the script.
echo "Windows check: build $((built - started)) s, Wine $((SECONDS - built)) s"
exit $status
