#!/usr/bin/env bash
# Usage: bench/home/run.sh BUILD_DIR [RUNS]   (a release tree: scripts/build release)
# The home's conversation list with 20 and with 2,000 conversations of the signed-in account:
# time to the list's first frame (the process's first open, and the median of the later ones),
# frame times while scrolling top to bottom, resident memory (and per conversation, from the
# difference of the two sizes) and main-thread time per incoming message:new, a burst of them and
# each alone with the list refresh it is followed by, on the main thread and on all (medians of RUNS
# processes, default 5, the two sizes alternating, pinned to cores 13 and 14), beside each other;
# the program's resident size idle on home with 2,000 against a bare GTK window idle as long (see
# idle_rss.py: the same display, environment and cores, VmRSS read from outside a fixed time after
# each one's mark, RUNS alternating pairs); then the peak memory of 5,000 hostile conversations
# above the empty home, in process to home and in the real program to ten seconds after it.
# Each run has its own devserver, HOME, D-Bus session and Xvfb display; BENCH_CPUS (default 11,12)
# picks the two cores. A display's first GTK 3 program loads Mesa (some 55 MiB) to choose its
# visuals and leaves them on the root window for the later ones, as on any desktop session: every
# display here has had a bare window on it before the program measured, so no figure carries it.
set -euo pipefail
build="$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)"
runs="${2:-5}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench="$build/bench/home_bench"
[ -x "$bench" ] || { echo "home_bench not built in $build" >&2; exit 1; }
out="$(mktemp)"
# The display's first GTK program (see above); BARE_WINDOW names another (idle_rss.py too).
bare="${BARE_WINDOW:-$build/bench/bench_bare_window}"
failed=0  # a run that fails or crashes fails the whole script, after the table
# One process: N conversations of the signed-in account (the chat with Demo Two among them),
# with HOSTILE=1 at the sizes a hostile server could push.
run_one() {
  local n="$1" hostile="$2"
  local extra=$((n - 1))  # the seeded chat with Demo Two is the first
  local home log server url
  home="$(mktemp -d)"
  log="$home/server.log"
  # Not the calendar's decor, which on a holiday animates home every frame.
  mkdir -p "$home/.local/share/vantrel" && echo '{"seasonal_touches_v1": false}' >"$home/.local/share/vantrel/prefs.json"
  DEVSERVER_SEED_CONVERSATIONS=$extra DEVSERVER_SEED_HOSTILE=$hostile PORT=0 node "$here/../../devserver/server.js" >"$log" 2>&1 &
  server=$!
  for _ in $(seq 600); do grep -q "listening on" "$log" && break; sleep 0.05; done
  url="$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -1)"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
    NO_AT_BRIDGE=1 VANTREL_SERVER_URL="$url" DEVSERVER_SEED_HOSTILE=$hostile \
    dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" sh -c '"$1" >/dev/null 2>&1; shift; exec "$@"' sh \
    "$bare" taskset -c "${BENCH_CPUS:-11,12}" "$bench" demo1@example.com vantrel-demo "$n" >>"$out" ||
    { echo "home_bench with $n conversations exited with status $?" >&2; failed=1; }
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$home"
}
# HOME_NORMAL=0 leaves the 20 and 2,000 out (only the hostile figure below).
if [ "${HOME_NORMAL:-1}" = 1 ]; then
  for _ in $(seq "$runs"); do
    run_one 20 0
    run_one 2000 0
  done
fi
# Peak memory of 5,000 hostile conversations against the empty home (only the chat with Demo
# Two), alternating; HOME_HOSTILE=0 leaves it out.
if [ "${HOME_HOSTILE:-1}" = 1 ]; then
  for _ in $(seq "$runs"); do
    run_one 1 0
    run_one 5000 1
  done
fi
python3 - "$out" <<'PY'
import json, statistics, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
runs = [r for r in lines if "conversations" in r]
by = {}
for r in runs:
    if not r.get("hostile") and r["conversations"] > 1:
        by.setdefault(r["conversations"], []).append(r)
if by:
    print("| | " + " | ".join(f"{n} conversations" for n in sorted(by)) + " |")
    print("|---|" + "---|" * len(by))
def med(n, key):
    return statistics.median(r[key] for r in by[n])
def everywhere(key):
    return bool(by) and all(key in r for n in by for r in by[n])
for key, label in [("cold_first_frame_ms", "first frame, cold: first open of the process (ms)"),
                   ("first_frame_ms", "first frame, warm median (ms)"), ("frame_median_ms", "frame median (ms)"),
                   ("frame_p99_ms", "frame p99 (ms)"), ("max_rows_bound", "most rows bound"),
                   ("message_new_cpu_ms", "main-thread CPU per message:new (ms)"),
                   ("message_new_wall_ms", "message:new to the list shown, wall (ms)"),
                   ("message_alone_cpu_ms", "main-thread CPU per message:new alone, all it is followed by (ms)"),
                   ("message_alone_all_threads_ms", "the same, every thread (ms)"),
                   ("message_moves_cpu_ms", "main-thread CPU per message:new moving the bottom row to the top (ms)"),
                   ("message_moves_wall_ms", "the same, wall (ms)")]:
    if not everywhere(key):
        continue
    spread = " | ".join(f"{med(n, key):.2f} ({min(r[key] for r in by[n]):.2f}-{max(r[key] for r in by[n]):.2f})" for n in sorted(by))
    print(f"| {label} | {spread} |")
if everywhere("rss_kb"):
    print("| RSS on home (MiB) | " + " | ".join(
        f"{med(n, 'rss_kb') / 1024:.1f} ({min(r['rss_kb'] for r in by[n]) / 1024:.1f}-{max(r['rss_kb'] for r in by[n]) / 1024:.1f})"
        for n in sorted(by)) + " |")
    if everywhere("heap_used_kb"):
        print("| heap in use / free but held (MiB) | " + " | ".join(
            f"{med(n, 'heap_used_kb') / 1024:.1f} / {med(n, 'heap_free_kb') / 1024:.1f}" for n in sorted(by)) + " |")
sizes = sorted(by)
if len(sizes) == 2 and everywhere("rss_kb"):
    small, large = sizes
    per = (med(large, "rss_kb") - med(small, "rss_kb")) / (large - small)
    print(f"memory per conversation: {per:.2f} KiB (RSS difference of {large} and {small} conversations)")
empty = [r for r in runs if r["conversations"] == 1 and "peak_rss_kb" in r]
hostile = [r for r in runs if r.get("hostile")]
if empty and hostile:
    pairs = [(h["peak_rss_kb"] - e["peak_rss_kb"]) / 1024 for e, h in zip(empty, hostile)]
    print(f"peak RSS, {hostile[0]['conversations']} hostile conversations vs the empty home: "
          f"{statistics.median(h['peak_rss_kb'] for h in hostile) / 1024:.1f} vs "
          f"{statistics.median(e['peak_rss_kb'] for e in empty) / 1024:.1f} MiB, "
          f"+{statistics.median(pairs):.1f} MiB ({min(pairs):.1f}-{max(pairs):.1f}, {len(pairs)} pairs), "
          f"{statistics.median(pairs) * 1024 / hostile[0]['conversations']:.2f} KiB per conversation")
PY
# The program idle on home against a bare window idle as long; HOME_IDLE=0 leaves it out.
if [ "${HOME_NORMAL:-1}" = 1 ] && [ "${HOME_IDLE:-1}" = 1 ]; then
  BARE_WINDOW="$bare" NO_AT_BRIDGE=1 dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    python3 "$here/idle_rss.py" "$build" "$runs" || { echo "idle_rss.py failed" >&2; failed=1; }
fi
# The real program's peak with 5,000 hostile conversations above the empty home, from exec to
# ten seconds after home (hostile_rss.py: the work after home too); HOME_HOSTILE_APP=0 leaves it out.
if [ "${HOME_HOSTILE:-1}" = 1 ] && [ "${HOME_HOSTILE_APP:-1}" = 1 ]; then
  NO_AT_BRIDGE=1 dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    python3 "$here/hostile_rss.py" "$build" "$runs" || { echo "hostile_rss.py failed" >&2; failed=1; }
fi
# HOME_BENCH_RAW=FILE keeps every run's JSON line.
if [ -n "${HOME_BENCH_RAW:-}" ]; then cp "$out" "$HOME_BENCH_RAW"; fi
rm -f "$out"
exit "$failed"
