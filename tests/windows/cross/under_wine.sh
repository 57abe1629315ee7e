#!/usr/bin/env bash
# Runs one Windows program under wine. Wine's helper processes keep any pipe they inherit open, so
# wine writes into a file and the file is shown afterwards.
set -u
log=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
wine "$@" >"$log" 2>&1
status=$?
cat "$log"
rm -f "$log"
exit $status
