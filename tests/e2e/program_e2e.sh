#!/usr/bin/env bash
# The real program end to end: its own build pointed at the sample site on loopback, in an Xorg
# server with two monitors, under a private session bus and HOME. The page is driven as a user
# drives it: keys and clicks sent with xdotool, windows closed as a window manager closes them.
# Usage: program_e2e.sh [--build-only] <build folder>   (the program's build goes in a folder below it)
set -u
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
E2E_DIR="$ROOT/tests/e2e"
BUILD_ONLY=
[ "${1:-}" == "--build-only" ] && BUILD_ONLY=1 && shift
BINARY_DIR="$(mkdir -p "$1" && cd "$1" && pwd)"
BUILD="$BINARY_DIR/e2e-program"
SHOTS="$BINARY_DIR/e2e-shots"
LOG="$BINARY_DIR/e2e-program.cmake.log"

port_is_free() {  # binds as the sample site binds, so a port in use elsewhere is seen as taken
  python3 -c 'import socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(("127.0.0.1", int(sys.argv[1])))' "$1" 2>/dev/null
}
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

if [ -z "${E2E_IN_SESSION:-}" ]; then
  # The site's address is baked in at build time, hence a build of its own. Its port is chosen
  # once per build folder, so suites of other folders run beside it and the build stays reusable;
  # only when something else holds that port is another one chosen (one file is compiled again).
  PORT="$(cat "$BUILD/site-port" 2>/dev/null)"
  : >"$LOG"
  if [ -z "$PORT" ] || [ ! -f "$BUILD/CMakeCache.txt" ] || ! port_is_free "$PORT"; then
    PORT="$(free_port)"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTELLO_SITE="http://127.0.0.1:$PORT" \
      -DVANTELLO_TEST_RENDERING=ON -DVANTELLO_BUILD_TESTS=OFF -DVANTELLO_BUILD_BENCH=OFF >>"$LOG" 2>&1
  fi
  [ $? -eq 0 ] && cmake --build "$BUILD" --target brennamor >>"$LOG" 2>&1
  if [ $? -ne 0 ] || [ ! -x "$BUILD/src/brennamor" ]; then
    echo "FAIL the program builds"
    echo "     expected: $BUILD/src/brennamor"
    echo "     saw:      a failed build ($LOG):"
    tail -20 "$LOG" | sed 's/^/       /'
    exit 1
  fi
  echo "$PORT" >"$BUILD/site-port"
  [ -n "$BUILD_ONLY" ] && exit 0
  E2E_IN_SESSION=1 E2E_SITE_PORT="$PORT" exec dbus-run-session -- bash "$0" "$@"
fi
PORT="$E2E_SITE_PORT"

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
  wait_for "$E2E_WAIT" "the program's tray item" has_tray_item
  BUS=$(bus_name_of_pid "$PID")
  MENU=/org/ayatana/NotificationItem/main/Menu
}

stop_program() {  # quits through the tray and checks the exit code
  menu_click "$BUS" "$MENU" "Quit VANTELLO"
  wait_for "$E2E_WAIT" "the program to end" process_ended "$PID"
  wait "$PID"
  check "$1: quit ends the program with exit code 0" 0 $?
  PID=
}

wall_windows() { xdotool search --onlyvisible --name '^VANTELLO wallpaper$' 2>/dev/null; }
settings_window() { xdotool search --onlyvisible --name '^VANTELLO Live Wallpaper$' 2>/dev/null; }
wall_count() { wall_windows | wc -l; }
settings_count() { settings_window | wc -l; }
tray_count() { tray_items | wc -l; }
walls_geometry() { local w; for w in $(wall_windows); do window_geometry "$w"; done | sort -n; }
menu_reads_resume() { menu_entries "$BUS" "$MENU" | grep -q '|Resume wallpaper|' && echo yes || echo no; }
config_says_paused() { grep -q '^  "paused": true,$' "$CONFIG" && echo yes || echo no; }
# A window with a page drawn in it holds many colours; an empty one holds one or a few.
shows_page() { [ "$(window_colours "$1")" -gt 16 ]; }
# The settings page shows its picker, at its left, only once the pro list has arrived.
shows_picker() { [ "$(window_colours "$1" 360x400+0+100)" -gt 16 ]; }

check_walls() {  # two desktop-type windows, one on each monitor's rectangle
  check_within "$E2E_WAIT" "$1: two wallpaper windows" 2 wall_count
  local w
  for w in $(wall_windows); do
    check_within "$E2E_WAIT" "$1: wallpaper window $w is a desktop window" \
      "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DESKTOP" window_type "$w"
  done
  check_within "$E2E_WAIT" "$1: wallpaper windows cover each monitor" \
    "$(printf '%s\n' '0 0 1920 1080' '1920 0 1920 1080')" walls_geometry
}

screenshot() {  # screenshot <name> <window>...: once each window shows its page
  local w
  for w in "${@:2}"; do wait_for "$E2E_WAIT" "window $w to show its page" shows_page "$w"; done
  import -window root "$SHOTS/$1.png" && echo "     screenshot: $SHOTS/$1.png"
}

# --- First start, no settings ---
start_program
check_within "$E2E_WAIT" "first start: one tray item" "$BUS /org/ayatana/NotificationItem/main" tray_items
check "first start: the tray menu, in order" \
"$(printf '%s\n' 'Choose pro and map…|' 'Pause wallpaper|' '|separator' 'Start at login|' 'Open 127.0.0.1|' '|separator' 'Quit VANTELLO|')" \
  "$(menu_entries "$BUS" "$MENU" | cut -d'|' -f2,3 | sed 's/|checkmark$/|/')"
check_within "$E2E_WAIT" "first start: the settings window opens" 1 settings_count
check "first start: no wallpaper window" 0 "$(wall_count)"
check_within "$E2E_WAIT" "the settings page asked for the sample pros" present \
  file_state "$XDG_DATA_HOME/app.vantello.desktop/wall/index.json"
screenshot program-first-start "$(settings_window)"
check "first start: config.json is not written" "absent" "$(file_state "$CONFIG")"

# A second start hands over and ends with 0, without a second tray item. Its launcher's start-up
# id (with the time of the user's action) goes to the settings window it brings forward.
TOKEN="e2e-second-start_TIME$(python3 -c 'import time; print(int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000) & 0xffffffff)')"
(cd /tmp && DESKTOP_STARTUP_ID="$TOKEN" timeout 20 "$PROGRAM" --autostart >"$WORK/second.out" 2>&1)
check "a second start ends with exit code 0" 0 $?
check_within "$E2E_WAIT" "still one tray item after the second start" 1 tray_count
startup_id() { xprop -id "$(settings_window)" _NET_STARTUP_ID; }
check_within "$E2E_WAIT" "the second start's start-up id reaches the settings window" \
  "_NET_STARTUP_ID(UTF8_STRING) = \"$TOKEN\"" startup_id

# Closing the last window (the settings window, no wallpaper yet) leaves the program in the tray.
python3 "$E2E_DIR/close_window.py" "$(settings_window)"
check_within "$E2E_WAIT" "settings closed: the window is gone" "" settings_window
check "settings closed: the program still runs" "running" "$(process_state "$PID")"
check_within "$E2E_WAIT" "settings closed: its tray item stays" "$BUS /org/ayatana/NotificationItem/main" tray_items
menu_click "$BUS" "$MENU" "Choose pro and map…"
check_within "$E2E_WAIT" "the tray's pick item opens the settings window again" 1 settings_count

# --- Apply from the page: search the second sample pro, pick it, Apply ---
INDEX="$(curl -s "http://127.0.0.1:$PORT/wall/data/index.json")"
CHOICE="$(node -e '
  const pro = JSON.parse(process.argv[1]).pros[1];
  const maps = Object.keys(pro.maps).sort((a, b) => pro.maps[b] - pro.maps[a]);
  process.stdout.write([pro.name, pro.sid, maps[0]].join("\n"));' "$INDEX")"
{ read -r NAME; read -r SID; read -r MAP; } <<<"$CHOICE"
wait_for "$E2E_WAIT" "the reopened page to show its pro list" shows_picker "$(settings_window)"
xdotool windowfocus --sync "$(settings_window)"
# The page's tab order: brand link, Hide, search; then the filtered list, then map, speed, view,
# three check boxes, two folded sections, start at login, Apply.
xdotool key --delay 60 Tab Tab Tab
xdotool type --delay 40 "$NAME"
xdotool key --delay 60 Tab Return
wait_for "$E2E_WAIT" "the page to load the chosen pro's rounds" test -e "$XDG_DATA_HOME/app.vantello.desktop/wall/p/$SID/$MAP.json"
xdotool key --delay 60 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return
printf '{\n  "sid": "%s",\n  "map": "%s",\n  "speed": 2,\n  "lang": null,\n  "paused": false,\n  "view": "solo",\n  "fire": true,\n  "util": true,\n  "hud": true,\n  "hide": [],\n  "fps": 30,\n  "quality": "mid",\n  "battery": "save",\n  "full": true\n}' \
  "$SID" "$MAP" >"$WORK/expected-config.json"
wait_for "$E2E_WAIT" "config.json" test -e "$CONFIG"
check_bytes "apply: config.json holds the choice ($NAME, $MAP) with the defaults" "$WORK/expected-config.json" "$CONFIG"
check_walls "apply"
screenshot program-applied $(wall_windows)
stop_program "applied"

# --- A start with the chosen pro: the wallpaper windows come up by themselves ---
start_program
check_walls "chosen pro at start"
check "chosen pro at start: no settings window" "" "$(settings_window)"
screenshot program-wallpapers $(wall_windows)

menu_click "$BUS" "$MENU" "Pause wallpaper"
check_within "$E2E_WAIT" "pause: the item reads the resume text" "yes" menu_reads_resume
check_within "$E2E_WAIT" "pause: config.json says paused" "yes" config_says_paused

xrandr --output DUMMY1 --off
check_within "$E2E_WAIT" "a monitor turned off: one wallpaper window" 1 wall_count
stop_program "wallpapers"

if [ "$E2E_FAILURES" -gt 0 ]; then
  echo "$E2E_FAILURES check(s) failed; program stderr:"
  tail -20 "$WORK/program.err"
  exit 1
fi
