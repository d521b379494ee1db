#!/usr/bin/env bash
# Usage: bench/list/run.sh BUILD_DIR [STEP_PX] [MIN_FRAMES]   (a release tree: scripts/build release)
# The recycling list with 100, 1,000 and 10,000 plain text rows: time to the first frame, frame
# cost while scrolling from the newest to the oldest row (median, p99), most rows bound, peak
# memory, and the ratios of 10,000 to 100 (goal: within 1.2x) and to 1,000. 100 rows fit within
# the viewport and the cache extent, so once open that list never binds a row again; from 1,000
# on, rows are bound and shaped as they come into range.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/bench/list_bench"
[ -x "$bench" ] || { echo "list_bench not built in $build" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" NO_AT_BRIDGE=1
step="${2:-58}"
frames="${3:-2000}"
runs=5
out="$(mktemp)"
for rows in 100 1000 10000; do
  for _ in $(seq $runs); do
    xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" "$rows" "$step" "$frames" >>"$out"
  done
done
python3 "$(dirname "${BASH_SOURCE[0]}")/../lib/sizes_table.py" "$out" rows rows
rm -f "$out"
