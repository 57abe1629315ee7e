# Shared by the end-to-end tests and scripts/run: an Xorg server on the dummy driver with two
# 1920x1080 monitors side by side. Source it, then call start_dummy_x <log folder>.

E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Sets DISPLAY and X_PID. The server runs until stop_dummy_x.
start_dummy_x() {
  local logs="$1" n
  mkdir -p "$logs"
  for n in $(seq 40 99); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xorg ":$n" -config "$E2E_DIR/xorg-dummy.conf" -noreset -nolisten tcp \
    -logfile "$logs/xorg.log" >"$logs/xorg.out" 2>&1 &
  X_PID=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "the Xorg dummy server did not start (see $logs/xorg.log)" >&2
    return 1
  fi
  xrandr --addmode DUMMY1 1920x1080 2>/dev/null || true
  xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --primary \
         --output DUMMY1 --mode 1920x1080 --pos 1920x0
  # GDK reads the layout without polling the outputs; one full query makes the server settle it.
  xrandr >/dev/null
  sleep 0.5
}

stop_dummy_x() {
  if [ -n "${X_PID:-}" ]; then
    kill "$X_PID" 2>/dev/null || true
    wait "$X_PID" 2>/dev/null || true
    X_PID=
  fi
}
