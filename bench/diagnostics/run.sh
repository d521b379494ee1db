#!/usr/bin/env bash
# Usage: bench/diagnostics/run.sh BUILD_DIR [RUNS] [SECONDS]   (a release tree: scripts/build release)
# The HUD's own cost: main-thread CPU per second of an idle page with the HUD shown against the
# same page with it hidden, RUNS processes of each (default 5), alternating, SECONDS each (default
# 20), pinned to BENCH_CPUS (default 13); prints the medians and their ratio.
set -euo pipefail
build="$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)"
runs="${2:-5}"
seconds="${3:-20}"
bench="$build/bench/hud_bench"
[ -x "$bench" ] || { echo "hud_bench not built in $build" >&2; exit 1; }
# A sanitized tree reports the toolkit's leaks at exit; they are not the figure.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
out="$(mktemp)"
for _ in $(seq "$runs"); do
  for mode in off on; do
    NO_AT_BRIDGE=1 dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
      taskset -c "${BENCH_CPUS:-13}" "$bench" "$mode" "$seconds" >>"$out" 2>/dev/null
  done
done
python3 - "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
on = [r["main_cpu_ms_per_s"] for r in rows if r["hud"]]
off = [r["main_cpu_ms_per_s"] for r in rows if not r["hud"]]
print(f"main-thread CPU per second, HUD hidden: {statistics.median(off):.3f} ms ({min(off):.3f}-{max(off):.3f})")
print(f"main-thread CPU per second, HUD shown:  {statistics.median(on):.3f} ms ({min(on):.3f}-{max(on):.3f})")
print(f"ratio shown / hidden: {statistics.median(on) / max(statistics.median(off), 1e-6):.2f} ({len(on)} runs each)")
PY
rm -f "$out"
