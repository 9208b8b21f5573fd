#!/usr/bin/env bash
# The Windows window's picture for the README (docs/window-windows.png): the
# program of build-windows/ (scripts/windows-check.sh builds it) started
# under Wine, in a Wine desktop of its own on a virtual X server, with the
# defaults it shows without Update.ini.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-missing.sh --no-install-recommends wine wine64 xvfb xdotool imagemagick

program=build-windows/bin/Update_TaxRate_SPrice_Vorn.exe
[ -f "$program" ] || { echo "No $program: run scripts/windows-check.sh first" >&2; exit 1; }
export WINEPREFIX="$PWD/build-windows/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
[ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1
. scripts/virtual-display.sh
start_virtual_display

folder=$(mktemp -d)
trap 'stop_virtual_display; rm -rf "$folder"' EXIT
cp "$program" "$folder/"
# A desktop window of Wine's draws the title bar and frame (there is no window manager).
wine explorer /desktop=shot,640x400 "$folder/Update_TaxRate_SPrice_Vorn.exe" &
for _ in $(seq 150); do
  desktop=$(xdotool search --name '^shot - Wine desktop$' 2>/dev/null | head -n1 || true)
  [ -n "$desktop" ] && break
  sleep 0.2
done
[ -n "${desktop:-}" ] || { echo "The Wine desktop did not show" >&2; exit 1; }
sleep 4  # the window drawn, the caret shown
import -window root "$folder/screen.png"
# The window is centred on the 640x400 desktop: its frame is the part that is not the desktop's colour.
convert "$folder/screen.png" -crop 640x400+0+0 +repage -fuzz 2% -trim +repage docs/window-windows.png
echo "Wrote docs/window-windows.png"
