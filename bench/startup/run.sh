#!/usr/bin/env bash
# Start-up of vantrel against a bare GTK window: first frame, sign-in screen, and home with a
# restored sign-in of 2,000 conversations. Runs in a private D-Bus session (with its own unlocked
# keyring, so no password prompt ever appears) and its own Xvfb display.
# Usage: run.sh BUILD_DIR   (a release tree: scripts/build release)
# STARTUP_PAIRS (default 15) and STARTUP_CONVERSATIONS (default 2000) change the sizes.
set -euo pipefail
build="$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" python3 "$here/startup_bench.py" "$build"
