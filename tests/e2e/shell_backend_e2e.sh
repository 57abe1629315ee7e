#!/usr/bin/env bash
# The GTK shell and the Linux platform end to end, driven through a probe program with a stub
# page: windows, the local origin, the bridge, events, the tray over D-Bus, the single-instance
# hand-over, desktop attachment and monitor changes, in an Xorg server with two monitors.
set -u
PROBE="$(realpath "$1")"
E2E_DIR="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d /tmp/vantello-shell-e2e.XXXXXX)"
SHOTS="${E2E_SHOTS:-$PWD/build/e2e-shots}"

if [ -z "${E2E_IN_SESSION:-}" ]; then
  E2E_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$E2E_DIR/x_session.sh"
source "$E2E_DIR/e2e_helpers.sh"
use_private_home "$WORK"
PID=
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null
  stop_dummy_x
  rm -rf "$WORK"
}
trap cleanup EXIT

start_dummy_x "$WORK/x" || exit 1
OUT="$WORK/probe.out"
"$PROBE" "$E2E_DIR/probe.html" "$E2E_DIR/stub_bridge.js" >"$OUT" 2>"$WORK/probe.err" &
PID=$!

expect_line "the probe starts" "$OUT" '^STARTED$'
expect_line "menu items refuse changes off the main thread" "$OUT" '^OFF-MAIN-TEXT refused$'
expect_line "two wallpaper windows attached" "$OUT" '^WALLS 2$'
expect_line "wall-1 attached" "$OUT" '^WALL wall-1 attached$'

# Desktop attachment as X11 sees it. The windows are mapped and moved after the probe reports
# them, so every reading is repeated until it holds.
wall_windows() { xdotool search --onlyvisible --name '^VANTELLO wallpaper$' 2>/dev/null; }
wall_at() {  # the wallpaper window whose left edge is at x=<x>
  local w
  for w in $(xdotool search --name '^VANTELLO wallpaper$' 2>/dev/null); do
    [ "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print $4}')" == "$1" ] && echo "$w" && return
  done
}
has_wall_at() { [ -n "$(wall_at "$1")" ] && echo yes || echo no; }
for n in 0 1; do
  check_within "$E2E_WAIT" "a wallpaper window at x=$((n * 1920))" "yes" has_wall_at $((n * 1920))
  win=$(wall_at $((n * 1920)))
  [ -n "$win" ] || continue
  check_within "$E2E_WAIT" "wall at monitor $n is a desktop window" \
    "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DESKTOP" window_type "$win"
  check_within "$E2E_WAIT" "wall at monitor $n state" \
    "_NET_WM_STATE(ATOM) = _NET_WM_STATE_BELOW, _NET_WM_STATE_STICKY, _NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER" \
    window_state "$win"
  check_within "$E2E_WAIT" "wall at monitor $n geometry" "$((n * 1920)) 0 1920 1080" window_geometry "$win"
done

# The pages: init script at document start (again after the reload), secure local origin, replies.
expect_line "wall pages get their start-up object" "$OUT" '^REPORT wall-1 init \{"href":"vantello://localhost/probe.html","init":\{"ui":false,"wall":1\},"origin":"vantello://localhost","secure":true\}$'
check_within "$E2E_WAIT" "the settings page has its start-up object before and after its reload" 2 \
  grep -c '^REPORT settings init .*"init":{"ui":true}.*"secure":true' "$OUT"
expect_line "history.replaceState works on the local origin" "$OUT" '^REPORT settings replaced "vantello://localhost/probe.html\?replaced=1"$'
expect_line "a refused namespace function is rejected with the refusal" "$OUT" '^REPORT settings autostart-refused "plugin:autostart\|enable not allowed"$'
expect_line "an unknown command is rejected" "$OUT" '^REPORT settings unknown "Command nope not found"$'
expect_line "an answer from another thread reaches the page" "$OUT" '^REPORT settings later \{"v":5\}$'
expect_line "host events reach listeners with their payload" "$OUT" '^REPORT settings event \{"n":1\}$'
expect_line "host events reach wallpaper pages" "$OUT" '^REPORT wall-0 event \{"n":1\}$'
expect_line "a navigation to a remote address does not happen" "$OUT" '^REPORT settings still-here "vantello://localhost/probe.html\?replaced=1"$'
expect_line "wall-0 draws with WebGL" "$OUT" '^REPORT wall-0 frame \{"at":[0-9.]+,"webgl":true\}$'
expect_line "wall-1 draws with WebGL" "$OUT" '^REPORT wall-1 frame \{"at":[0-9.]+,"webgl":true\}$'

# The wallpapers share one web process, the settings page has its own. When they end, every page
# is loaded again rather than left black.
WEB_PROCESSES=$(pgrep -P "$PID" -f WebKitWebProcess)
check "two wallpapers and the settings page in two web processes" 2 "$(echo $WEB_PROCESSES | wc -w)"
kill -KILL $WEB_PROCESSES
walls_drawn_again() { grep '^REPORT wall-[01] frame' "$OUT" | tail -n +3 | cut -d' ' -f2 | sort -u | wc -l; }
check_within "$E2E_WAIT" "both wallpapers draw again after their web process ended" 2 walls_drawn_again
settings_loaded_again() { [ "$(grep -c '^REPORT settings init' "$OUT")" -ge 3 ] && echo yes || echo no; }
check_within "$E2E_WAIT" "the settings page is loaded again after its web process ended" yes settings_loaded_again

# A frame reported is not yet a frame on screen: the screenshot waits for the pages' colours
# (each page clears its canvas to a colour of its own over a black page; the settings window may
# cover the middle of the first).
window_pixel() { import -window "$1" png:- 2>/dev/null | convert png:- -format "%[hex:p{$2,$3}]" info: 2>/dev/null; }
shows_colour() { local seen; seen=$(window_pixel "$1" 100 100) && [ -n "$seen" ] && [ "$seen" != 000000 ]; }
for w in $(wall_windows); do
  wait_for "$E2E_WAIT" "wallpaper window $w to show its page's colour" shows_colour "$w"
done
mkdir -p "$SHOTS"
import -window root "$SHOTS/shell-probe-two-monitors.png" && echo "     screenshot: $SHOTS/shell-probe-two-monitors.png"

# The tray item over D-Bus.
BUS=$(bus_name_of_pid "$PID")
MENU=/org/ayatana/NotificationItem/main/Menu
menu_texts() {
  menu_entries "$BUS" "$MENU" | cut -d'|' -f2- | sed 's/|checkmark|/||/; s/^\(.*\)||\(.*\)$/\1||\2/' | sed "s/<int32 \(.*\)>/\1/"
}
tray_count() { tray_items | wc -l; }
check_within "$E2E_WAIT" "one tray item, exported by the probe" "$BUS /org/ayatana/NotificationItem/main" tray_items
check_within "$E2E_WAIT" "the tray menu's entries in order" \
"$(printf '%s\n' 'Choose pro and map…||' 'Pause wallpaper||' '|separator|' 'Start at login||1' 'Open vantello.app||' '|separator|' 'Quit VANTELLO||')" \
  menu_texts
menu_click "$BUS" "$MENU" "Pause wallpaper"
expect_line "a menu click reaches the handler on the main thread" "$OUT" '^MENU pause main$'
menu_reads_resume() { menu_entries "$BUS" "$MENU" | grep -q '|Resume wallpaper|' && echo yes || echo no; }
check_within "$E2E_WAIT" "the pause item's text changes" "yes" menu_reads_resume

# A second copy hands over and ends with 0, without a tray item of its own.
(cd /tmp && timeout 20 "$PROBE" "$E2E_DIR/probe.html" "$E2E_DIR/stub_bridge.js" --autostart >"$WORK/second.out" 2>&1)
check "the second copy ends with exit code 0" 0 $?
expect_line "the first copy receives the arguments and working directory" "$OUT" '^SECOND-START .*/probe.html .*/stub_bridge.js --autostart cwd=/tmp$'
check "the second copy did not start" "" "$(grep STARTED "$WORK/second.out")"
check_within "$E2E_WAIT" "still one tray item" 1 tray_count

# An update whose installer cannot start: the clean-up takes the tray item and the name away, and
# the program then takes both back, with the menu as it was.
(cd /tmp && timeout 20 "$PROBE" "$E2E_DIR/probe.html" "$E2E_DIR/stub_bridge.js" "--update-fails=$WORK/restore" >"$WORK/third.out" 2>&1)
check "the hand-over asking for a failed update ends with exit code 0" 0 $?
expect_line "the clean-up ran" "$OUT" '^CLEANED-UP$'
check "no tray item after the clean-up" 0 "$(tray_count)"
touch "$WORK/restore"
expect_line "the clean-up was undone" "$OUT" '^RESTORED$' 30
# The item comes back on a new connection of the same process.
BUS=$(bus_name_of_pid "$PID")
check "the tray item is back" "$BUS /org/ayatana/NotificationItem/main" "$(tray_items)"
check "its menu is as it was" "yes" "$(menu_reads_resume)"
(cd /tmp && timeout 20 "$PROBE" "$E2E_DIR/probe.html" "$E2E_DIR/stub_bridge.js" --again >"$WORK/fourth.out" 2>&1)
check "the name is held again: a later copy hands over and ends with 0" 0 $?
expect_line "the first copy receives that start" "$OUT" '^SECOND-START .* --again cwd=/tmp$'
check "that copy did not start" "" "$(grep STARTED "$WORK/fourth.out")"

# Turning a monitor off rebuilds the wallpaper windows.
xrandr --output DUMMY1 --off
expect_line "the wallpaper windows are rebuilt for one monitor" "$OUT" '^WALLS 1$'
wall_count() { wall_windows | wc -l; }
check_within "$E2E_WAIT" "one wallpaper window left" 1 wall_count

# Quit ends the program with exit code 0.
menu_click "$BUS" "$MENU" "Quit VANTELLO"
wait_for "$E2E_WAIT" "the probe to end" process_ended "$PID"
wait "$PID"
check "quit ends the program with exit code 0" 0 $?
PID=
check_within "$E2E_WAIT" "the tray item is gone" 0 tray_count

if [ "$E2E_FAILURES" -gt 0 ]; then
  echo "$E2E_FAILURES check(s) failed; probe stderr:"
  tail -20 "$WORK/probe.err"
  exit 1
fi
