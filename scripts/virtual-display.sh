# Sourced: a virtual X server for Wine's windows on a display nobody else
# uses (Xvfb picks a free one), stopped when the sourcing script exits.
#   start_virtual_display   sets DISPLAY
start_virtual_display() {
  local ready
  ready=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$ready" 2>/dev/null &
  virtual_display_pid=$!
  trap stop_virtual_display EXIT
  for _ in $(seq 100); do
    [ -s "$ready" ] && break
    sleep 0.1
  done
  if [ ! -s "$ready" ]; then
    rm -f "$ready"
    echo "The virtual X server (Xvfb) did not start" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$ready")"
  rm -f "$ready"
}

stop_virtual_display() {
  # Wine's own processes of this prefix let go of the display first.
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  if [ -n "${virtual_display_pid:-}" ]; then
    kill "$virtual_display_pid" 2>/dev/null || true
    wait "$virtual_display_pid" 2>/dev/null || true
    virtual_display_pid=
  fi
}
