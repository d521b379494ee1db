#!/usr/bin/env bash
# An open chat left idle for SECONDS after a burst of 300 incoming messages, against the same
# chat left idle without the burst and a bare window; alternated, as ratios with their spread.
#   Usage: bench/chat/run_idle.sh BUILD_DIR [RUNS] [SECONDS]   (a release tree; pin it: taskset -c 11,12)
set -euo pipefail
build="${1:?usage: run_idle.sh BUILD_DIR [RUNS] [SECONDS]}"
runs="${2:-5}"
seconds="${3:-30}"
bench="$build/bench/chat_idle_bench"
[ -x "$bench" ] || { echo "chat_idle_bench not built in $build" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
  NO_AT_BRIDGE=1
for _ in $(seq "$runs"); do
  for mode in burst quiet bare; do
    dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" "$mode" "$seconds"
  done
done | python3 -c '
import json, sys, statistics
rows = [json.loads(l) for l in sys.stdin if l.startswith("{")]
by = {}
for r in rows: by.setdefault(r["mode"], []).append(r)
keys = ["main_cpu_ms_per_s", "wakeups_per_s", "frame_updates_per_s"]
for mode in ("burst", "quiet", "bare"):
    rs = by.get(mode, [])
    print(mode + ": " + ", ".join("%s median %.2f" % (k, statistics.median(r[k] for r in rs)) for k in keys))
for k in keys:
    for anchor in ("quiet", "bare"):
        ratios = [b[k] / a[k] for b, a in zip(by["burst"], by[anchor]) if a[k] > 0]
        if ratios:
            print("burst / %s %s: median %.2fx, spread %.2fx..%.2fx over %d runs" % (anchor, k, statistics.median(ratios), min(ratios), max(ratios), len(ratios)))
'
