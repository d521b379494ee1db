#!/usr/bin/env bash
# Usage: bench/chat/run.sh BUILD_DIR   (a release tree: scripts/build release)
# Per operation: merging a 50-message server page into a 5,000-message list, and one text send
# end to end (optimistic bubble, acknowledged emit, store writes, confirmation) on a devserver.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/out/chat_bench"
[ -x "$bench" ] || bench="$build/bench/chat_bench"
[ -x "$bench" ] || { echo "chat_bench not built in $build" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/vantrel_chat_bench.XXXXXX")"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$root/devserver" && PORT=0 exec node server.js >"$work/server.log" 2>&1) &
server_pid=$!
origin=""
for _ in $(seq 1 100); do
  origin="$(sed -n 's/^devserver listening on //p' "$work/server.log" | head -n1)"
  [ -n "$origin" ] && break
  sleep 0.1
done
[ -n "$origin" ] || { echo "the devserver did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

token="$(ORIGIN="$origin" node -e '
  fetch(process.env.ORIGIN + "/api/auth/login", {method: "POST", headers: {"content-type": "application/json"},
    body: JSON.stringify({email: "demo1@example.com", password: process.env.DEVSERVER_DEMO_PASSWORD || "vantrel-demo"})})
    .then((r) => r.json()).then((j) => process.stdout.write(j.accessToken))')"

HOME="$work" XDG_DATA_HOME="$work/data" VANTREL_BENCH_ORIGIN="$origin" VANTREL_BENCH_TOKEN="$token" \
  "$bench" --benchmark_counters_tabular=true 2> >(grep -v '^\*\* Message' >&2)
