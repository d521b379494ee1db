#!/usr/bin/env bash
# Usage: bench/media_bank/run.sh BUILD_DIR [RUNS]   (a release tree: scripts/build release)
# The media bank's shelf with 100 and with 5,000 items: time to the first frame with tiles (the
# process's first open, and the median of the later ones) and frame times while scrolling from the
# newest item to the oldest, every page loading on the way (medians of RUNS processes, default 5,
# the two sizes alternating, pinned to cores 13 and 14), beside each other with their ratios.
# Each run has its own devserver, HOME, D-Bus session and Xvfb display.
set -euo pipefail
build="$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)"
runs="${2:-5}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench="$build/bench/media_bank_bench"
[ -x "$bench" ] || { echo "media_bank_bench not built in $build" >&2; exit 1; }
out="$(mktemp)"
run_one() {
  local n="$1" home log server url
  home="$(mktemp -d)"
  log="$home/server.log"
  PORT=0 node "$here/../../devserver/server.js" >"$log" 2>&1 &
  server=$!
  for _ in $(seq 600); do grep -q "listening on" "$log" && break; sleep 0.05; done
  url="$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -1)"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
    NO_AT_BRIDGE=1 VANTREL_SERVER_URL="$url" \
    dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c "${BENCH_CPUS:-11,12}" "$bench" demo1@example.com vantrel-demo "$n" >>"$out" || true
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$home"
}
for _ in $(seq "$runs"); do
  run_one 100
  run_one 5000
done
python3 - "$out" <<'PY'
import json, statistics, sys
runs = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
by = {}
for r in runs:
    by.setdefault(r["items"], []).append(r)
sizes = sorted(by)
print("| | " + " | ".join(f"{n} items" for n in sizes) + (" | ratio |" if len(sizes) == 2 else " |"))
print("|---|" + "---|" * (len(sizes) + (1 if len(sizes) == 2 else 0)))
for key, label in [("cold_first_frame_ms", "first frame, cold (ms)"), ("first_frame_ms", "first frame, warm median (ms)"),
                   ("frame_median_ms", "frame while scrolling to the oldest, median (ms)"),
                   ("frame_p99_ms", "frame while scrolling to the oldest, p99 (ms)"), ("loaded", "items loaded at the end")]:
    cells = []
    for n in sizes:
        v = [r[key] for r in by[n]]
        cells.append(f"{statistics.median(v):.2f} ({min(v):.2f}-{max(v):.2f})")
    line = f"| {label} | " + " | ".join(cells)
    if len(sizes) == 2:
        a, b = (statistics.median(r[key] for r in by[n]) for n in sizes)
        line += f" | {b / a:.2f}x" if a else " | -"
    print(line + " |")
print(f"runs: " + ", ".join(f"{n}: {len(by[n])}" for n in sizes))
PY
rm -f "$out"
