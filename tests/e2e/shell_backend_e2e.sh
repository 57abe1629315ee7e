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

# Desktop attachment as X11 sees it.
for n in 0 1; do
  win=$(xdotool search --name '^VANTELLO wallpaper$' 2>/dev/null | while read -r w; do
          x=$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print $4}')
          [ "$x" == $((n * 1920)) ] && echo "$w"; done | head -1)
  check "a wallpaper window at x=$((n * 1920))" "yes" "$([ -n "$win" ] && echo yes || echo no)"
  [ -n "$win" ] || continue
  check "wall at monitor $n is a desktop window" "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DESKTOP" \
    "$(xprop -id "$win" _NET_WM_WINDOW_TYPE)"
  check "wall at monitor $n state" \
    "_NET_WM_STATE(ATOM) = _NET_WM_STATE_BELOW, _NET_WM_STATE_STICKY, _NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER" \
    "$(xprop -id "$win" _NET_WM_STATE)"
  check "wall at monitor $n geometry" "$((n * 1920)) 0 1920 1080" \
    "$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')"
done

# The pages: init script at document start (again after the reload), secure local origin, replies.
expect_line "wall pages get their start-up object" "$OUT" '^REPORT wall-1 init \{"href":"vantello://localhost/probe.html","init":\{"ui":false,"wall":1\},"origin":"vantello://localhost","secure":true\}$'
check "the settings page has its start-up object before and after its reload" 2 \
  "$(wait_for_line "$OUT" '^REPORT settings replaced' 10 >/dev/null; grep -c '^REPORT settings init .*"init":{"ui":true}.*"secure":true' "$OUT")"
expect_line "history.replaceState works on the local origin" "$OUT" '^REPORT settings replaced "vantello://localhost/probe.html\?replaced=1"$'
expect_line "a refused namespace function is rejected with the refusal" "$OUT" '^REPORT settings autostart-refused "plugin:autostart\|enable not allowed"$'
expect_line "an unknown command is rejected" "$OUT" '^REPORT settings unknown "Command nope not found"$'
expect_line "an answer from another thread reaches the page" "$OUT" '^REPORT settings later \{"v":5\}$'
expect_line "host events reach listeners with their payload" "$OUT" '^REPORT settings event \{"n":1\}$'
expect_line "host events reach wallpaper pages" "$OUT" '^REPORT wall-0 event \{"n":1\}$'
expect_line "a navigation to a remote address does not happen" "$OUT" '^REPORT settings still-here "vantello://localhost/probe.html\?replaced=1"$' 10
expect_line "wall-0 draws with WebGL" "$OUT" '^REPORT wall-0 frame \{"at":[0-9.]+,"webgl":true\}$'
expect_line "wall-1 draws with WebGL" "$OUT" '^REPORT wall-1 frame \{"at":[0-9.]+,"webgl":true\}$'

# The wallpapers share one web process, the settings page has its own. When they end, every page
# is loaded again rather than left black.
WEB_PROCESSES=$(pgrep -P "$PID" -f WebKitWebProcess)
check "two wallpapers and the settings page in two web processes" 2 "$(echo $WEB_PROCESSES | wc -w)"
kill -KILL $WEB_PROCESSES
for _ in $(seq 1 300); do
  [ "$(grep -c '^REPORT wall-[01] frame' "$OUT")" -ge 4 ] && break
  sleep 0.1
done
check "both wallpapers draw again after their web process ended" 2 \
  "$(grep '^REPORT wall-[01] frame' "$OUT" | tail -n +3 | cut -d' ' -f2 | sort -u | wc -l)"
for _ in $(seq 1 100); do [ "$(grep -c '^REPORT settings init' "$OUT")" -ge 3 ] && break; sleep 0.1; done
check "the settings page is loaded again after its web process ended" yes \
  "$([ "$(grep -c '^REPORT settings init' "$OUT")" -ge 3 ] && echo yes || echo no)"

sleep 1
mkdir -p "$SHOTS"
import -window root "$SHOTS/shell-probe-two-monitors.png" && echo "     screenshot: $SHOTS/shell-probe-two-monitors.png"

# The tray item over D-Bus.
BUS=$(bus_name_of_pid "$PID")
ITEMS=$(tray_items)
check "one tray item, exported by the probe" "$BUS /org/ayatana/NotificationItem/main" "$ITEMS"
MENU=/org/ayatana/NotificationItem/main/Menu
check "the tray menu's entries in order" \
"$(printf '%s\n' 'Choose pro and map…||' 'Pause wallpaper||' '|separator|' 'Start at login||1' 'Open vantello.app||' '|separator|' 'Quit VANTELLO||')" \
  "$(menu_entries "$BUS" "$MENU" | cut -d'|' -f2- | sed 's/|checkmark|/||/; s/^\(.*\)||\(.*\)$/\1||\2/' | sed "s/<int32 \(.*\)>/\1/")"
menu_click "$BUS" "$MENU" "Pause wallpaper"
expect_line "a menu click reaches the handler on the main thread" "$OUT" '^MENU pause main$'
sleep 0.3
check "the pause item's text changes" "yes" "$(menu_entries "$BUS" "$MENU" | grep -q '|Resume wallpaper|' && echo yes || echo no)"

# A second copy hands over and ends with 0, without a tray item of its own.
(cd /tmp && timeout 20 "$PROBE" "$E2E_DIR/probe.html" "$E2E_DIR/stub_bridge.js" --autostart >"$WORK/second.out" 2>&1)
check "the second copy ends with exit code 0" 0 $?
expect_line "the first copy receives the arguments and working directory" "$OUT" '^SECOND-START .*/probe.html .*/stub_bridge.js --autostart cwd=/tmp$'
check "the second copy did not start" "" "$(grep STARTED "$WORK/second.out")"
check "still one tray item" 1 "$(tray_items | wc -l)"

# Turning a monitor off rebuilds the wallpaper windows.
xrandr --output DUMMY1 --off
expect_line "the wallpaper windows are rebuilt for one monitor" "$OUT" '^WALLS 1$' 5
sleep 0.5
check "one wallpaper window left" 1 "$(xdotool search --onlyvisible --name '^VANTELLO wallpaper$' | wc -l)"

# Quit ends the program with exit code 0.
menu_click "$BUS" "$MENU" "Quit VANTELLO"
for i in $(seq 1 50); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
wait "$PID"
check "quit ends the program with exit code 0" 0 $?
PID=
check "the tray item is gone" 0 "$(tray_items | wc -l)"

if [ "$E2E_FAILURES" -gt 0 ]; then
  echo "$E2E_FAILURES check(s) failed; probe stderr:"
  tail -20 "$WORK/probe.err"
  exit 1
fi
