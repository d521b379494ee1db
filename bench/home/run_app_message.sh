#!/usr/bin/env bash
# Processor time per incoming message:new in the real program on home (app_message.py), with 20
# and with 2,000 conversations (APP_MESSAGE_SIZES), RUNS processes of each (default 5), the sizes
# alternating, each in its own D-Bus session (and keyring) and Xvfb display; medians and spread.
# VANTREL_BUILD_B=DIR runs a second build the same way after each, for a before/after in one run.
# Each run has its anchor beside it (a bare GTK window painting a changed count), and the ratio to it.
# APP_MESSAGE_INSTR=1 counts the main thread's instructions under callgrind instead (see app_message.py).
# Usage: run_app_message.sh BUILD_DIR [RUNS]   (a release tree: scripts/build release)
set -euo pipefail
build="$(cd "${1:?usage: run_app_message.sh BUILD_DIR}" && pwd)"
runs="${2:-5}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(mktemp)"
# One notification server for both builds: an older one may have none of its own.
export APP_MESSAGE_NOTIFY_DAEMON="${APP_MESSAGE_NOTIFY_DAEMON:-$build/bench/bench_notification_daemon}"
builds=("$build")
[ -n "${VANTREL_BUILD_B:-}" ] && builds+=("$(cd "$VANTREL_BUILD_B" && pwd)")
for _ in $(seq "$runs"); do
  for n in ${APP_MESSAGE_SIZES:-20 2000}; do
    for b in "${builds[@]}"; do
      dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
        python3 "$here/app_message.py" "$b" "$n" 2>/dev/null | sed "s|^{|{\"build\": \"$b\", |" >>"$out"
    done
  done
done
python3 - "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
spread = lambda v: f"{statistics.median(v):.2f} ({min(v):.2f}-{max(v):.2f})"
thousands = lambda v: f"{statistics.median(v) / 1000:.0f}K ({min(v) / 1000:.0f}K-{max(v) / 1000:.0f}K)"
if rows and "main_instr" in rows[0]:
    print("one message:new in the program on home, main thread's instructions per message beyond idle, median (min-max):")
for b in dict.fromkeys(r["build"] for r in rows):
    for n in sorted({r["conversations"] for r in rows}):
        rs = [r for r in rows if r["build"] == b and r["conversations"] == n]
        if "main_instr" in rs[0]:
            print(f"  {b}: {n:5d} conversations, {len(rs)} runs: {thousands([r['main_instr'] for r in rs])}")
            paired = [r for r in rs if r.get("anchor_main_instr", 0) > 0]
            if paired:
                print(f"         bare GTK window's count, same runs: {thousands([r['anchor_main_instr'] for r in paired])}; "
                      f"vs it {spread([r['main_instr'] / r['anchor_main_instr'] for r in paired])}x")
            continue
        if n == min(r["conversations"] for r in rows) and b == rows[0]["build"]:
            print("one message:new in the program on home, per message beyond idle, ms, median (min-max):")
        print(f"  {b}: {n:5d} conversations, {len(rs)} runs: main thread {spread([r['main_ms'] for r in rs])}, "
              f"all threads {spread([r['all_ms'] for r in rs])}")
        paired = [r for r in rs if r.get("anchor_main_ms", 0) > 0]
        if paired:
            print(f"         bare GTK window's count, same runs: main thread {spread([r['anchor_main_ms'] for r in paired])}, "
                  f"all threads {spread([r['anchor_all_ms'] for r in paired])}; main thread vs it "
                  f"{spread([r['main_ms'] / r['anchor_main_ms'] for r in paired])}x")
PY
rm -f "$out"
