# Shared by the end-to-end tests and scripts/run: an Xorg server on the dummy driver with two
# 1920x1080 monitors side by side. Source it, then call start_dummy_x <log folder>.

E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Sets DISPLAY and X_PID. The server runs until stop_dummy_x.
start_dummy_x() {
  local logs="$1" n= i
  mkdir -p "$logs"
  # The server takes the first free display itself and names it once it accepts clients, so
  # suites running side by side never race for one number.
  : >"$logs/display"
  Xorg -displayfd 3 -config "$E2E_DIR/xorg-dummy.conf" -noreset -nolisten tcp \
    -logfile "$logs/xorg.log" >"$logs/xorg.out" 2>&1 3>"$logs/display" &
  X_PID=$!
  for i in $(seq 1 600); do
    n=$(head -1 "$logs/display")
    [ -n "$n" ] || ! kill -0 "$X_PID" 2>/dev/null && break
    sleep 0.1
  done
  export DISPLAY=":$n"
  if [ -z "$n" ] || ! xdpyinfo >/dev/null 2>&1; then
    echo "the Xorg dummy server did not start (see $logs/xorg.log)" >&2
    return 1
  fi
  xrandr --addmode DUMMY1 1920x1080 2>/dev/null || true
  xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --primary \
         --output DUMMY1 --mode 1920x1080 --pos 1920x0
  # GDK reads the layout without polling the outputs; one full query makes the server settle it.
  xrandr >/dev/null
  for i in $(seq 1 100); do
    xrandr --listactivemonitors | grep -q '1920/[0-9]*x1080/[0-9]*+1920+0' && break
    sleep 0.1
  done
}

stop_dummy_x() {
  if [ -n "${X_PID:-}" ]; then
    kill "$X_PID" 2>/dev/null || true
    wait "$X_PID" 2>/dev/null || true
    X_PID=
  fi
}
