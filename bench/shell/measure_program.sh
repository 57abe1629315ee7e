#!/usr/bin/env bash
# Figures of the real program with the sample site, measured in one run on two 1920x1080 monitors
# (Xorg dummy driver, software rendering):
# - host RSS, total RSS and PSS with WebKit's processes, PSS per process split into anonymous,
#   file-backed and shared memory; time from start to the first drawn frame of each wallpaper page;
#   CPU over 30 s with both wallpapers at the default 30 fps and again while paused from the tray
#   over D-Bus, in all and per process; total PSS again with the quality "low" (no antialiasing);
# - CPU of the same page in bare web views of the same toolkit (bench/shell/bare_wall_view.c);
# - the longest main-loop stalls while both wallpapers load the sample site's 50 MB file, from a
#   cold and then a warm data cache (a timer preloaded into the program, bench/shell/stall_probe.cpp).
#   The stall logs ("<ms since start> <late ms> <main-thread CPU ms>" a line) and the main thread's stacks sampled
#   during the stalls go to build/measure-program/stalls-*.log and stall-stacks-*.txt.
# Usage: measure_program.sh [program]   (default: the end-to-end build, made when missing)
#   MEASURE_ONLY_STALLS=1 measures the stalls alone.
set -u
source "$(dirname "$0")/program_world.sh" "$@"

# The first frame: the replay's map cloud (blue points on the near-black page) in the middle of a
# monitor, found as blue well above red. Neither the window's first fill nor the page's text is.
drawn() {  # drawn <x offset of the monitor>
  [ "$(import -window root -crop "480x270+$(( $1 + 720 ))+405" +repage miff:- 2>/dev/null |
        convert miff:- -separate -delete 1 -compose minus -composite -format '%[fx:maxima > 0.25 ? 1 : 0]' info: 2>/dev/null)" == 1 ]
}
wait_for_frames() {  # sets FIRST[0] and FIRST[1920] to ms since START_MS
  local x
  for _ in $(seq 1 600); do
    for x in 0 1920; do
      [ -z "${FIRST[$x]:-}" ] && drawn "$x" && FIRST[$x]=$(( $(date +%s%3N) - START_MS ))
    done
    [ -n "${FIRST[0]:-}" ] && [ -n "${FIRST[1920]:-}" ] && break
    sleep 0.05
  done
}

# The bare views' start: the same choice, the page without its interface, at the default rate.
write_bare_init 2 "$WORK/bare-init.js"

if [ -z "${MEASURE_ONLY_STALLS:-}" ]; then
start_program
declare -A FIRST
wait_for_frames
echo "start to first drawn frame (cold data cache; one probe takes about 0.2 s): wall-0 ${FIRST[0]:-none} ms, wall-1 ${FIRST[1920]:-none} ms"

sleep 5
PROCS=$(tree "$PID")
echo "host RSS: $(sum_kib VmRSS status "$PID") KiB"
echo "total RSS with WebKit's processes: $(sum_kib VmRSS status $PROCS) KiB; total PSS: $(sum_kib Pss smaps_rollup $PROCS) KiB ($(echo $PROCS | wc -w) processes)"
for p in $PROCS; do
  printf '  PSS %-24s %7s KiB (anonymous %s, file %s, shared memory %s); RSS %s KiB\n' "$(cat /proc/$p/comm)" \
    "$(sum_kib Pss smaps_rollup $p)" "$(sum_kib Pss_Anon smaps_rollup $p)" "$(sum_kib Pss_File smaps_rollup $p)" \
    "$(sum_kib Pss_Shmem smaps_rollup $p)" "$(sum_kib VmRSS status $p)"
done

# The host's resident memory by mapping ("<KiB> <file name>" lines), to set against the bare views'
# host; printed largest first.
mapping_rss() {  # mapping_rss <pid>
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anonymous]"; sub(/.*\//, "", name) }
       $1 == "Rss:" { rss[name] += $2 }
       END { for (n in rss) printf "%d %s\n", rss[n], n }' /proc/$1/smaps 2>/dev/null | LC_ALL=C sort -k2
}
rss_by_mapping() {  # rss_by_mapping <pid> <file to keep the list in>
  mapping_rss "$1" >"$2"
  sort -rn "$2" | awk '$1 >= 2048' | head -12 | awk '{printf "%s %s MiB; ", $2, int($1 / 1024)}'
  echo
}
echo "  host RSS by mapping: $(rss_by_mapping "$PID" "$WORK/host-rss")"
for p in $PROCS; do
  [ "$(cat /proc/$p/comm)" == WebKitWebProces ] && echo "  web process $p PSS by mapping: $(pss_by_kind "$p")"
done

HZ=$(getconf CLK_TCK)
cpu_per_process() {  # cpu_per_process <seconds> <what>
  local p t0 t1 all0 all1
  declare -A T0
  all0=$(ticks "$PID")
  for p in $(tree "$PID"); do T0[$p]=$(ticks_of "$p"); done
  sleep "$1"
  all1=$(ticks "$PID")
  echo "CPU over $1 s, $2: $(( (all1 - all0) * 100 / HZ / $1 ))% of one core, $(( (all1 - all0) * 100 / HZ / $1 / 2 ))% per wallpaper window (load average before: $(cut -d' ' -f1 /proc/loadavg))"
  for p in "${!T0[@]}"; do
    t1=$(ticks_of "$p")
    echo "  $(cat /proc/$p/comm 2>/dev/null): $(( (t1 - T0[$p]) * 100 / HZ / $1 ))%"
  done
}
cpu_per_process 30 "two wallpapers at 30 fps"

for _ in $(seq 1 50); do [ -n "$(tray_items)" ] && break; sleep 0.1; done
BUS=$(bus_name_of_pid "$PID")
menu_click "$BUS" /org/ayatana/NotificationItem/main/Menu "Pause wallpaper"
sleep 2
PAUSE_TEXT=$(menu_entries "$BUS" /org/ayatana/NotificationItem/main/Menu | awk -F'|' 'NR == 2 {print $2}')
[ "$PAUSE_TEXT" == "Resume wallpaper" ] || echo "the tray did not pause: its item reads \"$PAUSE_TEXT\""
cpu_per_process 30 "paused from the tray"
stop_program

# The same with the quality "low", the one choice without antialiasing: what the multisampled
# buffers of the default quality cost where the GL draws in main memory.
node -e 'process.stdout.write(JSON.stringify(Object.assign(JSON.parse(process.argv[1]), {quality: "low"})))' "$CHOICE" \
  >"$XDG_CONFIG_HOME/app.vantello.desktop/config.json"
start_program
unset FIRST
declare -A FIRST
wait_for_frames
sleep 5
PROCS=$(tree "$PID")
echo "quality \"low\" (no antialiasing): total PSS $(sum_kib Pss smaps_rollup $PROCS) KiB ($(echo $PROCS | wc -w) processes)"
stop_program
printf '%s' "$CHOICE" >"$XDG_CONFIG_HOME/app.vantello.desktop/config.json"

# The same page and choice in bare web views, with the site's files read from disk.
node "$ROOT/tools/sample-site/generate.js" --out "$WORK/site" >/dev/null || exit 1
START_MS=$(date +%s%3N)
"$BARE_VIEW" "$ROOT/dist" "$WORK/site" "$WORK/bare-init.js" 2 >"$WORK/bare.out" 2>&1 &
PID=$!
unset FIRST
declare -A FIRST
wait_for_frames
echo "bare web views of the same page: first drawn frame wall-0 ${FIRST[0]:-none} ms, wall-1 ${FIRST[1920]:-none} ms"
sleep 5
PROCS=$(tree "$PID")
echo "bare views: host RSS $(sum_kib VmRSS status "$PID") KiB; total PSS $(sum_kib Pss smaps_rollup $PROCS) KiB ($(echo $PROCS | wc -w) processes)"
echo "  host RSS by mapping: $(rss_by_mapping "$PID" "$WORK/bare-rss")"
echo "  host RSS over the bare views' host, by mapping (1 MiB or more; the rest in one sum):" \
  "$(LC_ALL=C join -1 2 -2 2 -a 1 -a 2 -e 0 -o 0,1.1,2.1 "$WORK/host-rss" "$WORK/bare-rss" |
      awk '{ d = $2 - $3; if (d >= 1024 || d <= -1024) printf "%s %+d MiB; ", $1, d / 1024; else rest += d }
           END { printf "the rest %+d MiB", rest / 1024 }')"
cpu_per_process 30 "the same page in two bare web views at 30 fps"
stop_program
fi

# Stalls: the same site with every round of the chosen list replaced by the 50 MB file.
kill "$SITE" 2>/dev/null && wait "$SITE" 2>/dev/null
node "$ROOT/tools/sample-site/generate.js" --out "$WORK/large-site" --large >/dev/null || exit 1
node -e '
  const fs = require("fs"), path = require("path");
  const [root, choice] = [process.argv[1], JSON.parse(process.argv[2])];
  const list = JSON.parse(fs.readFileSync(path.join(root, "p", choice.sid, choice.map + ".json")));
  const names = list.rounds.map((r) => r.s).filter((s) => typeof s === "string");
  const rounds = [...new Set(names)].map((n) => path.join(root, "s", n + ".json")).filter((f) => fs.existsSync(f));
  for (const f of rounds) fs.copyFileSync(path.join(root, "s", "large", "1.json"), f);
  if (rounds.length === 0) { console.error("no round files found for the chosen list"); process.exit(1); }
' "$WORK/large-site" "$CHOICE" || exit 1
node "$ROOT/tools/sample-site/serve.js" --root "$WORK/large-site" --port "$PORT" >"$WORK/site.log" 2>&1 &
SITE=$!
wait_for_line "$WORK/site.log" "listening on" 20 >/dev/null || { echo "the large site did not start"; exit 1; }
rm -rf "$XDG_CACHE_HOME"
stall_summary() {  # stall_summary <stall log> <what>
  echo "main-loop stalls $2 (at ms since start: late ms / main-thread CPU ms):" \
    "$(sort -k2 -g -r "$1" | head -5 | awk '{printf "%s: %s/%s; ", $1, $2, $3}')"
  echo "  longest: $(sort -k2 -g -r "$1" | head -1 | awk '{print $2}') ms; stalls over 16 ms: $(awk '$2 > 16' "$1" | wc -l);" \
    "longest busy: $(sort -k3 -g -r "$1" | head -1 | awk '{print $3}') ms; busy over 16 ms: $(awk '$3 > 16' "$1" | wc -l)"
}
stalls() {  # stalls <cache state>
  local log="$BUILD/stalls-$1.log"
  start_program LD_PRELOAD="$STALL_PROBE" VANTELLO_STALL_LOG="$log" VANTELLO_STALL_SECONDS=40 \
    VANTELLO_STALL_STACKS="$BUILD/stall-stacks-$1.txt"
  sleep 39
  stop_program
  stall_summary "$log" "while both wallpapers load the 50 MB file, $1 data cache"
}
stalls cold
stalls warm

# The same in the bare web views: what WebKit and GTK themselves do on the main thread. Their stub
# reads each data file on the main thread, which shows as one stall per file.
START_MS=$(date +%s%3N)
LD_PRELOAD="$STALL_PROBE" VANTELLO_STALL_LOG="$BUILD/stalls-bare.log" VANTELLO_STALL_SECONDS=40 \
  VANTELLO_STALL_STACKS="$BUILD/stall-stacks-bare.txt" \
  "$BARE_VIEW" "$ROOT/dist" "$WORK/large-site" "$WORK/bare-init.js" 2 >"$WORK/bare.out" 2>&1 &
PID=$!
sleep 39
stop_program
stall_summary "$BUILD/stalls-bare.log" "of the bare web views with the same site"
