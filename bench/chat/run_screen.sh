#!/usr/bin/env bash
# Usage: bench/chat/run_screen.sh BUILD_DIR [STEP_PX] [MIN_FRAMES] [text|mixed] [memory|stored|paired]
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
# than the sizes differ); first frames and memory are the separate runs' ("stored").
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
if [ "$mode" = paired ]; then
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
