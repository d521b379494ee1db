#!/usr/bin/env bash
# Where vantrel's start-up spends its time, phase by phase between its start-up marks (the sign-in
# screen and home with 2,000 conversations restored), in a private D-Bus session and Xvfb display.
# Usage: trace.sh BUILD_DIR   (a release tree: scripts/build release)
# TRACE_RUNS (default 7) runs per road; TRACE_PERF=1 adds one run under perf with the main
# thread's functions per phase (TRACE_TOP of them, default 12).
set -euo pipefail
build="$(cd "${1:?usage: trace.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" python3 "$here/trace_phases.py" "$build"
