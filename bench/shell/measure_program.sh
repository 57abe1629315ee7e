#!/usr/bin/env bash
# Figures of the real program with the sample site, measured in one run on two 1920x1080 monitors
# (Xorg dummy driver, software rendering): host RSS, total RSS and PSS with WebKit's processes, time
# from start to the first drawn frame of each wallpaper page, CPU over 30 s with both wallpapers
# at the default 30 fps and again while paused from the tray over D-Bus.
# Usage: measure_program.sh [program]   (default: the end-to-end build, made when missing)
set -u
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
PORT="${MEASURE_SITE_PORT:-47631}"
BUILD="$ROOT/build/measure-program"
PROGRAM="${1:-$BUILD/src/brennamor}"
if [ -z "${IN_SESSION:-}" ]; then
  if [ $# -eq 0 ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTELLO_SITE="http://127.0.0.1:$PORT" \
      -DVANTELLO_TEST_RENDERING=ON -DVANTELLO_BUILD_TESTS=OFF -DVANTELLO_BUILD_BENCH=OFF >/dev/null &&
      cmake --build "$BUILD" --target brennamor >/dev/null || { echo "the program did not build"; exit 1; }
  fi
  IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'dbus-daemon\|SpiRegistry' >&2)
fi
PROGRAM="$(realpath "$PROGRAM")"
source "$ROOT/tests/e2e/x_session.sh"
source "$ROOT/tests/e2e/e2e_helpers.sh"
WORK="$(mktemp -d /tmp/vantello-measure.XXXXXX)"
use_private_home "$WORK"
PID= SITE=
trap 'stop_program_world "$WORK"' EXIT
start_program_world "$WORK" "$PORT" || exit 1

# A chosen pro, so the program opens the two wallpaper windows and nothing else.
INDEX="$(curl -s "http://127.0.0.1:$PORT/wall/data/index.json")"
CHOICE="$(node -e 'const p = JSON.parse(process.argv[1]).pros[0];
  process.stdout.write(JSON.stringify({sid: p.sid, map: Object.keys(p.maps)[0]}))' "$INDEX")"
mkdir -p "$XDG_CONFIG_HOME/app.vantello.desktop"
printf '%s' "$CHOICE" >"$XDG_CONFIG_HOME/app.vantello.desktop/config.json"

tree() { local p=$1 c; echo "$p"; for c in $(pgrep -P "$p"); do tree "$c"; done; }
ticks() { local t=0 p; for p in $(tree "$1"); do t=$((t + $(awk '{print $14 + $15}' /proc/$p/stat 2>/dev/null || echo 0))); done; echo $t; }
sum_kib() {  # sum_kib <field of /proc/pid/status or smaps_rollup> <file> pids...
  local field=$1 file=$2 s=0 p; shift 2
  for p in "$@"; do s=$((s + $(awk -v f="$field:" '$1 == f {print $2}' /proc/$p/$file 2>/dev/null || echo 0))); done
  echo $s
}
# The first frame: the replay's map cloud (blue points on the near-black page) in the middle of a
# monitor, found as blue well above red. Neither the window's first fill nor the page's text is.
drawn() {  # drawn <x offset of the monitor>
  [ "$(import -window root -crop "480x270+$(( $1 + 720 ))+405" +repage miff:- 2>/dev/null |
        convert miff:- -separate -delete 1 -compose minus -composite -format '%[fx:maxima > 0.25 ? 1 : 0]' info: 2>/dev/null)" == 1 ]
}

START_MS=$(date +%s%3N)
"$PROGRAM" >"$WORK/program.out" 2>"$WORK/program.err" &
PID=$!
declare -A FIRST
# The program is one per user: with another copy running, this one would hand over and end.
sleep 1
kill -0 "$PID" 2>/dev/null || { echo "the program ended at once (another copy running for this user?)"; exit 1; }
for _ in $(seq 1 600); do
  for x in 0 1920; do
    [ -z "${FIRST[$x]:-}" ] && drawn "$x" && FIRST[$x]=$(( $(date +%s%3N) - START_MS ))
  done
  [ -n "${FIRST[0]:-}" ] && [ -n "${FIRST[1920]:-}" ] && break
  sleep 0.05
done
echo "start to first drawn frame (cold data cache; one probe takes about 0.2 s): wall-0 ${FIRST[0]:-none} ms, wall-1 ${FIRST[1920]:-none} ms"

sleep 5
PROCS=$(tree "$PID")
echo "host RSS: $(sum_kib VmRSS status "$PID") KiB"
echo "total RSS with WebKit's processes: $(sum_kib VmRSS status $PROCS) KiB; total PSS: $(sum_kib Pss smaps_rollup $PROCS) KiB ($(echo $PROCS | wc -w) processes)"

HZ=$(getconf CLK_TCK)
T0=$(ticks "$PID"); sleep 30; T1=$(ticks "$PID")
echo "CPU over 30 s, two wallpapers at 30 fps: $(( (T1 - T0) * 100 / HZ / 30 ))% of one core (load average before: $(cut -d' ' -f1 /proc/loadavg))"

for _ in $(seq 1 50); do [ -n "$(tray_items)" ] && break; sleep 0.1; done
BUS=$(bus_name_of_pid "$PID")
menu_click "$BUS" /org/ayatana/NotificationItem/main/Menu "Pause wallpaper"
sleep 2
PAUSE_TEXT=$(menu_entries "$BUS" /org/ayatana/NotificationItem/main/Menu | awk -F'|' 'NR == 2 {print $2}')
[ "$PAUSE_TEXT" == "Resume wallpaper" ] || echo "the tray did not pause: its item reads \"$PAUSE_TEXT\""
T0=$(ticks "$PID"); sleep 30; T1=$(ticks "$PID")
echo "CPU over 30 s, paused from the tray: $(( (T1 - T0) * 100 / HZ / 30 ))% of one core"
