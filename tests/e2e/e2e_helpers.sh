# Checks shared by the end-to-end scripts. Each failing check says what it expected and what it saw.

E2E_FAILURES=0

check() {  # check <description> <expected> <seen>
  if [ "$2" == "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    echo "     expected: $2"
    echo "     saw:      $3"
    E2E_FAILURES=$((E2E_FAILURES + 1))
  fi
}

# How long a poll waits before it gives up. Generous, because a busy machine can be many times
# slower than an idle one; a poll whose condition holds costs nothing more.
E2E_WAIT="${E2E_WAIT:-30}"

now_ms() { echo $(( ${EPOCHREALTIME//[.,]/} / 1000 )); }

# Runs <command> every 0.1 s until it succeeds; after <seconds> says what it waited for and fails.
wait_for() {  # wait_for <seconds> <description> <command...>
  local seconds=$1 what=$2 deadline
  shift 2
  deadline=$(( $(now_ms) + seconds * 1000 ))
  until "$@" >/dev/null 2>&1; do
    if [ "$(now_ms)" -ge "$deadline" ]; then
      echo "     gave up after $seconds s waiting for $what"
      return 1
    fi
    sleep 0.1
  done
}

# A check whose subject changes on its own time: <command>'s output is read again until it equals
# <expected> or <seconds> pass, then judged as check judges it.
check_within() {  # check_within <seconds> <description> <expected> <command...>
  local seconds=$1 what=$2 expected=$3 seen deadline
  shift 3
  deadline=$(( $(now_ms) + seconds * 1000 ))
  while seen=$("$@" 2>/dev/null); [ "$seen" != "$expected" ] && [ "$(now_ms)" -lt "$deadline" ]; do
    sleep 0.1
  done
  check "$what" "$expected" "$seen"
}

# Waits up to <seconds> for a line matching <regex> in <file>; prints the first match (or nothing).
wait_for_line() {  # wait_for_line <file> <regex> <seconds>
  local deadline=$(( $(now_ms) + $3 * 1000 ))
  until grep -E -m1 -- "$2" "$1" 2>/dev/null; do
    [ "$(now_ms)" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

expect_line() {  # expect_line <description> <file> <regex> [seconds]
  local seen
  if seen=$(wait_for_line "$2" "$3" "${4:-$E2E_WAIT}"); then
    echo "ok   $1"
  else
    echo "FAIL $1"
    echo "     expected a line matching: $3"
    echo "     saw:"
    sed 's/^/       /' "$2" | tail -15
    E2E_FAILURES=$((E2E_FAILURES + 1))
  fi
}

# What X11 says about a window, in the words the checks compare.
window_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE; }
window_state() { xprop -id "$1" _NET_WM_STATE; }
window_geometry() {  # "<x> <y> <width> <height>"
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}'
}
# How many colours a window's picture holds (or its part <width>x<height>+<x>+<y>): 1 while
# nothing is drawn there.
window_colours() {  # window_colours <window> [part]
  import -window "$1" png:- 2>/dev/null | convert png:- ${2:+-crop "$2"} -format '%k' info: 2>/dev/null
}
file_state() { [ -e "$1" ] && echo present || echo absent; }
process_state() { kill -0 "$1" 2>/dev/null && echo running || echo ended; }
process_ended() { ! kill -0 "$1" 2>/dev/null; }
has_tray_item() { [ -n "$(tray_items)" ]; }

# A private session, so nothing of the user's desktop is touched and nothing outlives the test.
use_private_home() {  # use_private_home <folder>
  export HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_DATA_HOME="$1/home/.local/share"
  export XDG_CACHE_HOME="$1/home/.cache" XDG_RUNTIME_DIR="$1/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # Software rendering settings for the test machine only, and no accessibility bus.
  export WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1
}

# The session-bus name of the process <pid>.
bus_name_of_pid() {
  local name pid
  for name in $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                  --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
    pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null | grep -o '[0-9]\+' | tail -1)
    [ "$pid" == "$1" ] && echo "$name"
  done
}

# Tray items the session bus holds: one line "<bus name> <object path>" per exported item.
tray_items() {
  local name
  for name in $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                  --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
    gdbus introspect --session --dest "$name" --object-path /org/ayatana/NotificationItem --recurse 2>/dev/null |
      grep -o 'node /org/ayatana/NotificationItem/[^ ]*' | grep -v '/Menu' | sed "s|^node |$name |"
  done
}

# The menu's entries as lines "<id>|<label>|<type>|<toggle-state>", in menu order.
menu_entries() {  # menu_entries <bus name> <menu path>
  gdbus call --session --dest "$1" --object-path "$2" --method com.canonical.dbusmenu.GetLayout -- 0 -1 "[]" |
    python3 "$E2E_DIR/dbusmenu_entries.py"
}

menu_click() {  # menu_click <bus name> <menu path> <label>
  local id
  id=$(menu_entries "$1" "$2" | awk -F'|' -v want="$3" '$2 == want { print $1; exit }')
  gdbus call --session --dest "$1" --object-path "$2" --method com.canonical.dbusmenu.Event -- \
    "$id" clicked "<int32 0>" 0 >/dev/null
}

check_bytes() {  # check_bytes <description> <file with the expected bytes> <file seen>
  if [ -f "$3" ] && cmp -s "$2" "$3"; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    echo "     expected ($(wc -c <"$2") bytes):"
    sed 's/^/       /' "$2"
    echo
    if [ -f "$3" ]; then
      echo "     saw ($(wc -c <"$3") bytes):"
      sed 's/^/       /' "$3"
      echo
    else
      echo "     saw: no file $3"
    fi
    E2E_FAILURES=$((E2E_FAILURES + 1))
  fi
}

# The real program's surroundings: the sample site on loopback (pid in SITE) and a two-monitor X
# server. Usage: start_program_world <work dir> <port>; stop_program_world <work dir> also ends the
# program whose pid is in PID and removes the work dir.
start_program_world() {
  local work="$1" port="$2" root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  node "$root/tools/sample-site/serve.js" --port "$port" >"$work/site.log" 2>&1 &
  SITE=$!
  if ! wait_for_line "$work/site.log" "listening on http://127.0.0.1:$port" "$E2E_WAIT" >/dev/null; then
    echo "the sample site did not start:"
    cat "$work/site.log"
    return 1
  fi
  start_dummy_x "$work/x"
}

stop_program_world() {
  [ -n "${PID:-}" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null
  [ -n "${SITE:-}" ] && kill "$SITE" 2>/dev/null
  stop_dummy_x
  rm -rf "$1"
}
