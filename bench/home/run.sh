#!/usr/bin/env bash
# Usage: bench/home/run.sh BUILD_DIR [RUNS]   (a release tree: scripts/build release)
# The home's conversation list with 20 and with 2,000 conversations of the signed-in account:
# time to the list's first frame and frame times while scrolling top to bottom (medians of RUNS
# processes, default 5), beside each other. Each run has its own devserver, HOME, D-Bus session
# and Xvfb display.
set -euo pipefail
build="$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)"
runs="${2:-5}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench="$build/bench/home_bench"
[ -x "$bench" ] || { echo "home_bench not built in $build" >&2; exit 1; }
out="$(mktemp)"
for n in 20 2000; do
  extra=$((n - 1))  # the seeded chat with Demo Two is the first
  for _ in $(seq "$runs"); do
    home="$(mktemp -d)"
    log="$home/server.log"
    DEVSERVER_SEED_CONVERSATIONS=$extra PORT=0 node "$here/../../devserver/server.js" >"$log" 2>&1 &
    server=$!
    for _ in $(seq 200); do grep -q "listening on" "$log" && break; sleep 0.05; done
    url="$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -1)"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
      NO_AT_BRIDGE=1 VANTREL_SERVER_URL="$url" \
      dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" demo1@example.com vantrel-demo "$n" >>"$out" || true
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$home"
  done
done
python3 - "$out" <<'PY'
import json, statistics, sys
runs = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
by = {}
for r in runs:
    by.setdefault(r["conversations"], []).append(r)
print("| | " + " | ".join(f"{n} conversations" for n in sorted(by)) + " |")
print("|---|" + "---|" * len(by))
for key, label in [("first_frame_ms", "first frame (ms)"), ("frame_median_ms", "frame median (ms)"),
                   ("frame_p99_ms", "frame p99 (ms)"), ("max_rows_bound", "most rows bound")]:
    print(f"| {label} | " + " | ".join(f"{statistics.median(r[key] for r in by[n]):.2f}" for n in sorted(by)) + " |")
PY
rm -f "$out"
