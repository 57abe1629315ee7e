#!/usr/bin/env bash
# Memory of the wallpaper over a long run: the program with two 1920x1080 wallpapers (the start-up of
# measure_program.sh), or the same page in two bare web views of the same toolkit, so that growth of
# ours can be told from the toolkit's own. Every minute it writes the PSS of each process; at the end
# the web process's peak in the first and in the second half of the run after the warm-up.
# Usage: soak.sh [program]   (default: the measure script's build, made when missing)
#   SOAK_SUBJECT=program|bare (program), SOAK_SPEED=1..8 (2), SOAK_MINUTES (60), SOAK_WARMUP_MINUTES (10),
#   SOAK_PAUSED=1 starts paused; SOAK_LOG (build/measure-program/soak-<subject>-s<speed>.log) keeps
#   the samples, one line a minute: "<minute> <web KiB> <network KiB> <host KiB>", and every ten
#   minutes the web process's PSS by mapping.
#   SOAK_BARE_PRESSURE="<limit MiB> <conservative> <strict> <poll s>" gives the bare views' web process
#   the toolkit's memory-pressure settings. SOAK_PAGE is the page folder the bare views load (dist/).
#   Runs side by side need MEASURE_SITE_PORT set apart: the program is then built for that port.
set -u
source "$(dirname "$0")/program_world.sh" "$@"
SUBJECT="${SOAK_SUBJECT:-program}" SPEED="${SOAK_SPEED:-2}" MINUTES="${SOAK_MINUTES:-60}"
WARMUP="${SOAK_WARMUP_MINUTES:-10}"
LOG="${SOAK_LOG:-$BUILD/soak-$SUBJECT-s$SPEED${SOAK_PAUSED:+-paused}.log}"
PAUSED=false
[ -n "${SOAK_PAUSED:-}" ] && PAUSED=true

case "$SUBJECT" in
  program)
    node -e 'process.stdout.write(JSON.stringify(Object.assign(JSON.parse(process.argv[1]),
      {speed: Number(process.argv[2]), paused: process.argv[3] === "true"})))' "$CHOICE" "$SPEED" "$PAUSED" \
      >"$XDG_CONFIG_HOME/app.vantello.desktop/config.json"
    start_program
    ;;
  bare)
    node "$ROOT/tools/sample-site/generate.js" --out "$WORK/site" >/dev/null || exit 1
    write_bare_init "$SPEED" "$WORK/bare-init.js"
    [ "$PAUSED" == true ] && sed -i 's/"paused":false/"paused":true/' "$WORK/bare-init.js"
    "$BARE_VIEW" "${SOAK_PAGE:-$ROOT/dist}" "$WORK/site" "$WORK/bare-init.js" 2 ${SOAK_BARE_PRESSURE:-} >"$WORK/bare.out" 2>&1 &
    PID=$!
    ;;
  *) echo "SOAK_SUBJECT is program or bare, not $SUBJECT"; exit 2 ;;
esac

pss_of() {  # pss_of <process name>: PSS in KiB of the processes of that name under the subject
  local p pids=()
  for p in $(tree "$PID"); do [ "$(cat /proc/$p/comm 2>/dev/null)" == "$1" ] && pids+=("$p"); done
  sum_kib Pss smaps_rollup "${pids[@]}"
}
echo "# soak of the $SUBJECT at speed $SPEED${SOAK_PAUSED:+, paused}, $MINUTES minutes, warm-up $WARMUP; $(date -u +%FT%TZ)" >"$LOG"
START_S=$(date +%s)
for minute in $(seq 1 "$MINUTES"); do
  sleep $(( START_S + minute * 60 - $(date +%s) ))
  kill -0 "$PID" 2>/dev/null || { echo "the $SUBJECT ended at minute $minute" | tee -a "$LOG"; break; }
  echo "$minute $(pss_of WebKitWebProces) $(pss_of WebKitNetworkPr) $(sum_kib Pss smaps_rollup "$PID")" >>"$LOG"
  if (( minute % 10 == 0 )); then
    for p in $(tree "$PID"); do
      [ "$(cat /proc/$p/comm)" == WebKitWebProces ] && echo "# minute $minute web process $p: $(pss_by_kind "$p")" >>"$LOG"
    done
  fi
done
stop_program

# Peaks of the web process after the warm-up, in the first and the second half of what is left.
awk -v w="$WARMUP" -v n="$MINUTES" -v what="$SUBJECT at speed $SPEED${SOAK_PAUSED:+, paused}" '
  !/^#/ && $1 > w && NF == 4 { half = ($1 <= w + (n - w) / 2) ? 1 : 2; if ($2 > peak[half]) peak[half] = $2
                               if (!first) first = $2; last = $2 }
  END { printf "%s: web process peak %.0f MiB in the first half, %.0f MiB in the second (%+.0f MiB); %.0f MiB after the warm-up, %.0f at the end\n",
               what, peak[1] / 1024, peak[2] / 1024, (peak[2] - peak[1]) / 1024, first / 1024, last / 1024 }' "$LOG" | tee -a "$LOG"
