#!/usr/bin/env bash
# Figures of the GTK shell with the probe page on two 1920x1080 monitors: host RSS, total RSS with
# WebKit's processes, start to first drawn frame, CPU over 30 s. Usage: measure_probe.sh <shell_probe>
set -u
PROBE="$(realpath "$1")"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
if [ -z "${IN_SESSION:-}" ]; then IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"; fi
source "$ROOT/tests/e2e/x_session.sh"
source "$ROOT/tests/e2e/e2e_helpers.sh"
WORK="$(mktemp -d)"
use_private_home "$WORK"
start_dummy_x "$WORK/x" || exit 1
tree() { local p=$1; echo "$p"; for c in $(pgrep -P "$p"); do tree "$c"; done; }
ticks() { local t=0 p; for p in $(tree "$1"); do t=$((t + $(awk '{print $14 + $15}' /proc/$p/stat 2>/dev/null || echo 0))); done; echo $t; }
rss() { local s=0 p; for p in "$@"; do s=$((s + $(awk '/VmRSS/ {print $2}' /proc/$p/status 2>/dev/null || echo 0))); done; echo $s; }
START_MS=$(date +%s%3N)
"$PROBE" "$ROOT/tests/e2e/probe.html" "$ROOT/tests/e2e/stub_bridge.js" >"$WORK/out" 2>/dev/null &
PID=$!
wait_for_line "$WORK/out" '^REPORT wall-1 frame' 30 >/dev/null
for n in 0 1; do
  at=$(grep -m1 "^REPORT wall-$n frame" "$WORK/out" | grep -o '"at":[0-9.]*' | cut -d: -f2)
  echo "start to first frame, wall-$n: $(( ${at%.*} - START_MS )) ms"
done
sleep 5
echo "host RSS: $(rss $PID) KiB; total RSS with WebKit processes: $(rss $(tree $PID)) KiB ($(tree $PID | wc -l) processes)"
HZ=$(getconf CLK_TCK)
T0=$(ticks $PID); sleep 30; T1=$(ticks $PID)
echo "CPU over 30 s (settings + two walls drawing every animation frame): $(( (T1 - T0) * 100 / HZ / 30 ))% of one core"
kill $PID; wait $PID 2>/dev/null
stop_dummy_x
rm -rf "$WORK"
