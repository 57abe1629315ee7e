#!/usr/bin/env bash
# Cross-builds the Windows layer and its tests with mingw-w64 into the given folder, then runs them
# under wine in a fresh wine prefix inside that folder. Every wine process writes into a file: its
# helpers outlive it and would keep a pipe open.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)

if ! cmake -S "$root/tests/windows/cross" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  exit 1
fi
if ! cmake --build "$build" >"$build/build.log" 2>&1; then
  tail -n 60 "$build/build.log"
  exit 1
fi

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One server for the whole run: starting one per program costs seconds each time.
wineserver -p5 >"$build/wineserver.log" 2>&1
trap 'wineserver -k >>"$build/wineserver.log" 2>&1 || true' EXIT
wineboot -i >"$build/wineboot.log" 2>&1
# There is no display here; wine's null graphics driver still gives real windows. The desktop
# process picks its driver when it starts, so the prefix is started again once it is set.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$build/wineboot.log" 2>&1
wineserver -k >>"$build/wineserver.log" 2>&1 || true
wineserver -w >>"$build/wineserver.log" 2>&1 || true
wineserver -p5 >>"$build/wineserver.log" 2>&1

cd "$build"
ctest --output-on-failure --timeout 120
