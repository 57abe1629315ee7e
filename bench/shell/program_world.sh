# The start-up shared by measure_program.sh and soak.sh: the program pointed at the sample site
# (built when the caller names none), the stall probe and the bare web views built, a session bus,
# a private home, the sample site on loopback, the Xorg dummy server with two 1920x1080 monitors and
# a chosen pro, so the program opens the two wallpaper windows and nothing else.
# Source it from a script with `source program_world.sh "$@"`; the caller may set BUILD first (the
# default, build/measure-program, keeps the measure script's build). It sets ROOT, PORT, BUILD,
# PROGRAM, STALL_PROBE, BARE_VIEW, WORK, CHOICE and the functions below.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
PORT="${MEASURE_SITE_PORT:-47631}"
# The site's port is baked into the program, so a run on another port has a build of its own.
BUILD="${BUILD:-$ROOT/build/measure-program${MEASURE_SITE_PORT:+-$PORT}}"
PROGRAM="${1:-$BUILD/src/brennamor}"
STALL_PROBE="$BUILD/stall_probe.so"
BARE_VIEW="$BUILD/bare_wall_view"
if [ -z "${IN_SESSION:-}" ]; then
  if [ $# -eq 0 ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTELLO_SITE="http://127.0.0.1:$PORT" \
      -DVANTELLO_TEST_RENDERING=ON -DVANTELLO_BUILD_TESTS=OFF -DVANTELLO_BUILD_BENCH=OFF >/dev/null &&
      cmake --build "$BUILD" --target brennamor >/dev/null || { echo "the program did not build"; exit 1; }
  fi
  mkdir -p "$BUILD"
  # shellcheck disable=SC2046
  c++ -std=c++20 -O2 -shared -fPIC -o "$STALL_PROBE" "$ROOT/bench/shell/stall_probe.cpp" \
    $(pkg-config --cflags --libs glib-2.0) -lpthread || { echo "the stall probe did not build"; exit 1; }
  # shellcheck disable=SC2046
  cc -O2 -o "$BARE_VIEW" "$ROOT/bench/shell/bare_wall_view.c" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1) ||
    { echo "the bare view did not build"; exit 1; }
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

INDEX="$(curl -s "http://127.0.0.1:$PORT/wall/data/index.json")"
CHOICE="$(node -e 'const p = JSON.parse(process.argv[1]).pros[0];
  process.stdout.write(JSON.stringify({sid: p.sid, map: Object.keys(p.maps)[0]}))' "$INDEX")"
mkdir -p "$XDG_CONFIG_HOME/app.vantello.desktop"
printf '%s' "$CHOICE" >"$XDG_CONFIG_HOME/app.vantello.desktop/config.json"

tree() { local p=$1 c; echo "$p"; for c in $(pgrep -P "$p"); do tree "$c"; done; }
ticks_of() { awk '{print $14 + $15}' /proc/$1/stat 2>/dev/null || echo 0; }
ticks() { local t=0 p; for p in $(tree "$1"); do t=$((t + $(ticks_of "$p"))); done; echo $t; }
sum_kib() {  # sum_kib <field of /proc/pid/status or smaps_rollup> <file> pids...
  local field=$1 file=$2 s=0 p; shift 2
  for p in "$@"; do s=$((s + $(awk -v f="$field:" '$1 == f {print $2}' /proc/$p/$file 2>/dev/null || echo 0))); done
  echo $s
}
# Where each web process's PSS lies, by mapping name (unnamed anonymous memory in sizes, as the
# allocators map it), largest first.
pss_by_kind() {  # pss_by_kind <pid>
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : ""; sub(/.*\//, "", name) }
       $1 == "Size:" && name == "" { name = $2 >= 65536 ? "[anonymous, 64 MiB or more]" : $2 >= 1024 ? "[anonymous, 1-64 MiB]" : "[anonymous, under 1 MiB]" }
       $1 == "Pss:" { pss[name] += $2 }
       END { for (n in pss) if (pss[n] >= 2048) printf "%d %s\n", pss[n], n }' /proc/$1/smaps 2>/dev/null |
    sort -rn | head -10 | awk '{ n = $2; for (i = 3; i <= NF; i++) n = n " " $i; printf "%s %s MiB; ", n, int($1 / 1024) }'
}
start_program() {  # start_program [environment assignments...]
  START_MS=$(date +%s%3N)
  env "$@" "$PROGRAM" >"$WORK/program.out" 2>"$WORK/program.err" &
  PID=$!
  # The program is one per user: with another copy running, this one would hand over and end.
  sleep 1
  kill -0 "$PID" 2>/dev/null || { echo "the program ended at once (another copy running for this user?)"; exit 1; }
}
stop_program() { kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null; PID=; }

# The bare views' start: the same choice, the page without its interface, at the default rate and
# the given speed.
write_bare_init() {  # write_bare_init <speed> <file>
  node -e 'const c = JSON.parse(process.argv[1]);
    process.stdout.write("window.BR_INIT = " + JSON.stringify({p: c.sid, m: c.map, s: Number(process.argv[2]), ui: false,
      paused: false, v: "solo", f: true, u: true, h: true, auto: false, x: [],
      q: {battery: "save", fps: 30, full: true, quality: "mid"}, batt: false}) + ";")' "$CHOICE" "$1" >"$2"
}
