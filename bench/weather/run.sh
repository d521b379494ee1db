#!/usr/bin/env bash
# Usage: bench/weather/run.sh BUILD_DIR [SECONDS] [RUNS]   (a release tree: scripts/build release)
# The weather screen's animation (rain) and the same window showing a still picture of it, run
# alternately: frame work median and p99, main-thread CPU per second, and the ratios; then the
# weather screen's cost while covered (frames, CPU, painter ticks: all should be nothing).
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/bench/weather_bench"
[ -x "$bench" ] || { echo "weather_bench not built in $build" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" NO_AT_BRIDGE=1
seconds="${2:-5}"
runs="${3:-5}"
out="$(mktemp)"
for _ in $(seq "$runs"); do
  for kind in weather static; do
    xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" "$kind" "$seconds" >>"$out"
  done
done
python3 - "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip().startswith("{")]
def med(kind, key):
    return statistics.median(r[key] for r in rows if r["kind"] == kind)
for key in ("frame_median_ms", "frame_p99_ms", "cpu_ms_per_s"):
    w, s = med("weather", key), med("static", key)
    print(f"{key:18} weather {w:9.3f}  still {s:9.3f}  ratio {w / s if s else float('nan'):6.2f}")
print(f"covered: frames {med('weather', 'covered_frames')}, cpu {med('weather', 'covered_cpu_ms_per_s'):.3f} ms/s, "
      f"painter ticks {med('weather', 'covered_ticks')}")
PY
rm -f "$out"
