#!/usr/bin/env bash
# The real program end to end: its own build pointed at the sample site on loopback, in an Xorg
# server with two monitors, under a private session bus and HOME. The page is driven as a user
# drives it: keys and clicks sent with xdotool, windows closed as a window manager closes them.
set -u
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
E2E_DIR="$ROOT/tests/e2e"
PORT="${E2E_SITE_PORT:-47613}"
BUILD="$ROOT/build/e2e-program"
SHOTS="$ROOT/build/e2e-shots"

if [ -z "${E2E_IN_SESSION:-}" ]; then
  # The site's address is baked in at build time, hence a build of its own.
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTELLO_SITE="http://127.0.0.1:$PORT" \
    -DVANTELLO_TEST_RENDERING=ON -DVANTELLO_BUILD_TESTS=OFF -DVANTELLO_BUILD_BENCH=OFF >"$ROOT/build/e2e-program.cmake.log" 2>&1 &&
    cmake --build "$BUILD" --target brennamor >>"$ROOT/build/e2e-program.cmake.log" 2>&1
  if [ $? -ne 0 ] || [ ! -x "$BUILD/src/brennamor" ]; then
    echo "FAIL the program builds"
    echo "     expected: $BUILD/src/brennamor"
    echo "     saw:      a failed build (build/e2e-program.cmake.log):"
    tail -20 "$ROOT/build/e2e-program.cmake.log" | sed 's/^/       /'
    exit 1
  fi
  E2E_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi

source "$E2E_DIR/x_session.sh"
source "$E2E_DIR/e2e_helpers.sh"
WORK="$(mktemp -d /tmp/vantello-program-e2e.XXXXXX)"
use_private_home "$WORK"
PROGRAM="$BUILD/src/brennamor"
CONFIG="$XDG_CONFIG_HOME/app.vantello.desktop/config.json"
PID= SITE=
trap 'stop_program_world "$WORK"' EXIT
start_program_world "$WORK" "$PORT" || exit 1
mkdir -p "$SHOTS"

start_program() {
  "$PROGRAM" >"$WORK/program.out" 2>"$WORK/program.err" &
  PID=$!
  for _ in $(seq 1 100); do [ -n "$(tray_items)" ] && break; sleep 0.1; done
  BUS=$(bus_name_of_pid "$PID")
  MENU=/org/ayatana/NotificationItem/main/Menu
}

stop_program() {  # quits through the tray and checks the exit code
  menu_click "$BUS" "$MENU" "Quit VANTELLO"
  for _ in $(seq 1 50); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  wait "$PID"
  check "$1: quit ends the program with exit code 0" 0 $?
  PID=
}

wall_windows() { xdotool search --onlyvisible --name '^VANTELLO wallpaper$' 2>/dev/null; }
settings_window() { xdotool search --onlyvisible --name '^VANTELLO Live Wallpaper$' 2>/dev/null; }

check_walls() {  # two desktop-type windows, one on each monitor's rectangle
  check "$1: two wallpaper windows" 2 "$(wall_windows | wc -l)"
  local w
  for w in $(wall_windows); do
    check "$1: wallpaper window $w is a desktop window" "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DESKTOP" \
      "$(xprop -id "$w" _NET_WM_WINDOW_TYPE)"
  done
  check "$1: wallpaper windows cover each monitor" "$(printf '%s\n' '0 0 1920 1080' '1920 0 1920 1080')" \
    "$(for w in $(wall_windows); do xwininfo -id "$w" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}'; done | sort -n)"
}

# --- First start, no settings ---
start_program
check "first start: one tray item" "$BUS /org/ayatana/NotificationItem/main" "$(tray_items)"
check "first start: the tray menu, in order" \
"$(printf '%s\n' 'Choose pro and map…|' 'Pause wallpaper|' '|separator' 'Start at login|' 'Open 127.0.0.1|' '|separator' 'Quit VANTELLO|')" \
  "$(menu_entries "$BUS" "$MENU" | cut -d'|' -f2,3 | sed 's/|checkmark$/|/')"
for _ in $(seq 1 50); do xdotool search --name '^VANTELLO Live Wallpaper$' >/dev/null 2>&1 && break; sleep 0.1; done
check "first start: the settings window opens" "yes" \
  "$(xdotool search --onlyvisible --name '^VANTELLO Live Wallpaper$' >/dev/null 2>&1 && echo yes || echo no)"
check "first start: no wallpaper window" 0 "$(wall_windows | wc -l)"
for _ in $(seq 1 100); do [ -e "$XDG_DATA_HOME/app.vantello.desktop/wall/index.json" ] && break; sleep 0.1; done
check "the settings page asked for the sample pros" "yes" \
  "$([ -e "$XDG_DATA_HOME/app.vantello.desktop/wall/index.json" ] && echo yes || echo no)"
sleep 3
import -window root "$SHOTS/program-first-start.png" && echo "     screenshot: $SHOTS/program-first-start.png"
check "first start: config.json is not written" "absent" "$([ -e "$CONFIG" ] && echo present || echo absent)"

# A second start hands over and ends with 0, without a second tray item. Its launcher's start-up
# id (with the time of the user's action) goes to the settings window it brings forward.
TOKEN="e2e-second-start_TIME$(python3 -c 'import time; print(int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000) & 0xffffffff)')"
(cd /tmp && DESKTOP_STARTUP_ID="$TOKEN" timeout 20 "$PROGRAM" --autostart >"$WORK/second.out" 2>&1)
check "a second start ends with exit code 0" 0 $?
check "still one tray item after the second start" 1 "$(tray_items | wc -l)"
check "the second start's start-up id reaches the settings window" "_NET_STARTUP_ID(UTF8_STRING) = \"$TOKEN\"" \
  "$(xprop -id "$(settings_window)" _NET_STARTUP_ID)"

# Closing the last window (the settings window, no wallpaper yet) leaves the program in the tray.
python3 "$E2E_DIR/close_window.py" "$(settings_window)"
for _ in $(seq 1 30); do [ -z "$(settings_window)" ] && break; sleep 0.1; done
sleep 1
check "settings closed: the window is gone" "" "$(settings_window)"
check "settings closed: the program still runs" "running" "$(kill -0 "$PID" 2>/dev/null && echo running || echo ended)"
check "settings closed: its tray item stays" "$BUS /org/ayatana/NotificationItem/main" "$(tray_items)"
menu_click "$BUS" "$MENU" "Choose pro and map…"
for _ in $(seq 1 50); do [ -n "$(settings_window)" ] && break; sleep 0.1; done
check "the tray's pick item opens the settings window again" "1" "$(settings_window | wc -l)"

# --- Apply from the page: search the second sample pro, pick it, Apply ---
INDEX="$(curl -s "http://127.0.0.1:$PORT/wall/data/index.json")"
CHOICE="$(node -e '
  const pro = JSON.parse(process.argv[1]).pros[1];
  const maps = Object.keys(pro.maps).sort((a, b) => pro.maps[b] - pro.maps[a]);
  process.stdout.write([pro.name, pro.sid, maps[0]].join("\n"));' "$INDEX")"
{ read -r NAME; read -r SID; read -r MAP; } <<<"$CHOICE"
sleep 3  # the reopened page loads its pro list
xdotool windowfocus --sync "$(settings_window)"
# The page's tab order: brand link, Hide, search; then the filtered list, then map, speed, view,
# three check boxes, two folded sections, start at login, Apply.
xdotool key --delay 60 Tab Tab Tab
xdotool type --delay 40 "$NAME"
xdotool key --delay 60 Tab Return
sleep 1
xdotool key --delay 60 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return
printf '{\n  "sid": "%s",\n  "map": "%s",\n  "speed": 2,\n  "lang": null,\n  "paused": false,\n  "view": "solo",\n  "fire": true,\n  "util": true,\n  "hud": true,\n  "hide": [],\n  "fps": 30,\n  "quality": "mid",\n  "battery": "save",\n  "full": true\n}' \
  "$SID" "$MAP" >"$WORK/expected-config.json"
for _ in $(seq 1 100); do [ -e "$CONFIG" ] && [ "$(wall_windows | wc -l)" -ge 2 ] && break; sleep 0.1; done
check_bytes "apply: config.json holds the choice ($NAME, $MAP) with the defaults" "$WORK/expected-config.json" "$CONFIG"
check_walls "apply"
sleep 6
import -window root "$SHOTS/program-applied.png" && echo "     screenshot: $SHOTS/program-applied.png"
stop_program "applied"

# --- A start with the chosen pro: the wallpaper windows come up by themselves ---
start_program
for _ in $(seq 1 100); do [ "$(wall_windows | wc -l)" -ge 2 ] && break; sleep 0.1; done
check_walls "chosen pro at start"
check "chosen pro at start: no settings window" "" "$(settings_window)"
sleep 6
import -window root "$SHOTS/program-wallpapers.png" && echo "     screenshot: $SHOTS/program-wallpapers.png"

menu_click "$BUS" "$MENU" "Pause wallpaper"
sleep 0.5
check "pause: the item reads the resume text" "yes" "$(menu_entries "$BUS" "$MENU" | grep -q '|Resume wallpaper|' && echo yes || echo no)"
check "pause: config.json says paused" "yes" "$(grep -q '^  "paused": true,$' "$CONFIG" && echo yes || echo no)"

xrandr --output DUMMY1 --off
for _ in $(seq 1 60); do [ "$(wall_windows | wc -l)" -eq 1 ] && break; sleep 0.1; done
check "a monitor turned off: one wallpaper window within 6 s" 1 "$(wall_windows | wc -l)"
stop_program "wallpapers"

if [ "$E2E_FAILURES" -gt 0 ]; then
  echo "$E2E_FAILURES check(s) failed; program stderr:"
  tail -20 "$WORK/program.err"
  exit 1
fi
