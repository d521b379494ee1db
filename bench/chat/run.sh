#!/usr/bin/env bash
# Usage: bench/chat/run.sh BUILD_DIR [BENCHMARK ARGS]   (a release tree: scripts/build release)
# Per operation: merging a 50-message server page into a 5,000-message list, 4,000 incoming
# messages into an open chat of 100 and of 4,000 (per message, with the local database and the
# message list on an Xvfb display attached), and one text send
# end to end (optimistic bubble, acknowledged emit, store writes, confirmation) on a devserver.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/out/chat_bench"
[ -x "$bench" ] || bench="$build/bench/chat_bench"
[ -x "$bench" ] || { echo "chat_bench not built in $build" >&2; exit 1; }

source "$root/bench/lib/devserver.sh" "$root" vantrel_chat_bench

HOME="$work" XDG_DATA_HOME="$work/data" VANTREL_BENCH_ORIGIN="$origin" VANTREL_BENCH_TOKEN="$token" NO_AT_BRIDGE=1 \
  xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" --benchmark_counters_tabular=true "${@:2}" 2> >(grep -v '^\*\* Message' >&2)
