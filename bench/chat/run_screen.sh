#!/usr/bin/env bash
# Usage: bench/chat/run_screen.sh BUILD_DIR [STEP_PX] [MIN_FRAMES] [text|mixed] [memory|stored|paired|reopen]
# (a release tree: scripts/build release)
# The chat page's message list, 100, 1,000 and 10,000 messages: time to the first frame, frame
# cost while scrolling from the newest to the oldest message (median, p99), most rows bound, peak
# memory, and the ratios of 10,000 to 100 and to 1,000 (goal: within 1.2x). "memory" (the
# default) hands the list the whole chat at once: 100 messages stay bound once open; from 1,000
# on, rows are bound as they come into range, so 10k/1k compares like with like. "stored" writes
# the chat into the local database first and opens it with the chat page, which reads the stored
# newest page and loads the older ones from the database while scrolling. "paired" opens the
# three stored chats in one process and interleaves their frames, so the frame figures of the
# sizes come from the same stretch of time (this machine's speed drifts between runs by more
# than the sizes differ); first frames and memory are the separate runs' ("stored"). "reopen" is
# the warm open: the 100- and 10,000-message chats, each read through to its start and closed,
# open again in turn in one process (RUNS processes, default 5, OPENS opens each, default 15);
# each open of the long chat is divided by the short one's open beside it.
set -euo pipefail
build="${1:?usage: run_screen.sh BUILD_DIR}"
bench="$build/bench/chat_screen_bench"
[ -x "$bench" ] || { echo "chat_screen_bench not built in $build" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
  NO_AT_BRIDGE=1
step="${2:-58}"
frames="${3:-2000}"
kinds="${4:-text}"  # mixed: every bubble kind of the gallery in turn
mode="${5:-memory}"
wrap=()
[ "$mode" != memory ] && wrap=(dbus-run-session --)
runs=5
out="$(mktemp)"
echo "load before: $(uptime)"
if [ "$mode" = reopen ]; then
  for _ in $(seq "${RUNS:-5}"); do
    "${wrap[@]}" xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c "${BENCH_CPUS:-8,9}" "$bench" 100+10000 "$step" "$frames" \
      "${OPENS:-15}" "$kinds" reopen >>"$out"
  done
  echo "load after:  $(uptime)"
  python3 - "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
short = [r for r in rows if r["messages"] == 100]
long = [r for r in rows if r["messages"] == 10000]
spread = lambda v: f"{statistics.median(v):.3f} ({min(v):.3f}-{max(v):.3f})"
print(f"warm open, first frame (ms, median (min-max) of the runs' medians), {len(long)} runs of "
      f"{len(long[0]['first_frames_ms']) if long else 0} opens each; messages held before the open: "
      f"{long[0]['messages_held'] if long else 0} and {short[0]['messages_held'] if short else 0}")
print(f"  100 messages     {spread([r['first_frame_ms'] for r in short])}")
print(f"  10,000 messages  {spread([r['first_frame_ms'] for r in long])}")
runs = [statistics.median(b / a for a, b in zip(s["first_frames_ms"], l["first_frames_ms"])) for s, l in zip(short, long)]
pairs = [b / a for s, l in zip(short, long) for a, b in zip(s["first_frames_ms"], l["first_frames_ms"])]
print(f"  10k/100 per run  {spread(runs)}")
print(f"  10k/100 per open, all runs: median {statistics.median(pairs):.3f}, "
      f"p10-p90 {statistics.quantiles(pairs, n=10)[0]:.3f}-{statistics.quantiles(pairs, n=10)[-1]:.3f}")
PY
  rm -f "$out"
  exit 0
elif [ "$mode" = paired ]; then
  for _ in $(seq $runs); do
    "${wrap[@]}" xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" 100+1000+10000 "$step" "$frames" 9 "$kinds" stored >>"$out"
  done
else
  for n in 100 1000 10000; do
    for _ in $(seq $runs); do
      "${wrap[@]}" xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" "$n" "$step" "$frames" 9 "$kinds" "$mode" >>"$out"
    done
  done
fi
echo "load after:  $(uptime)"
python3 "$(dirname "${BASH_SOURCE[0]}")/../lib/sizes_table.py" "$out" messages messages
rm -f "$out"
