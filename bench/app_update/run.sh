#!/usr/bin/env bash
# Usage: bench/app_update/run.sh BUILD_DIR [ROUNDS]   (a release tree: scripts/build release)
# A 64 MiB release archive from a devserver on loopback, downloaded and verified against its
# manifest digest by the update service (SHA-256 computed while the body is written) and, in
# alternating rounds, by the anchor: the same HTTP client writing the body to a file that is
# hashed once it is complete. Prints each round's throughput and CPU time per MB of both, their
# ratios (service / anchor), and the median with the spread over the rounds.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR [ROUNDS]}"
rounds="${2:-5}"
bench="$build/bench/app_update_bench"
[ -x "$bench" ] || { echo "app_update_bench not built in $build" >&2; exit 1; }

source "$root/bench/lib/devserver.sh" "$root" vantrel_update_bench
curl -fsS -o /dev/null -H 'content-type: application/json' -d '{"offer":true,"payloadBytes":67108864}' \
  "$origin/api/dev/downloads"
results="$work/results"
: > "$results"
figures() {
  awk -F, -v name="$1" 'NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    $0 ~ name { printf "%s %s", $col["bytes_per_second"] / 1e6, $col["cpu_ms_per_MB"] }' "$2"
}
for i in $(seq 1 "$rounds"); do
  run() {
    HOME="$work" XDG_DATA_HOME="$work/data" VANTREL_BENCH_ORIGIN="$origin" "$bench" --benchmark_filter="$1" \
      --benchmark_format=csv 2> >(grep -v '^\*\* Message' >&2) > "$work/$1.csv"
    figures "$1" "$work/$1.csv"
  }
  streaming="$(run BM_VerifyWhileStreaming)"
  anchor="$(run BM_DownloadThenHash)"
  echo "$streaming $anchor" >> "$results"
  read -r sm sc am ac <<< "$streaming $anchor"
  awk -v i="$i" -v sm="$sm" -v sc="$sc" -v am="$am" -v ac="$ac" 'BEGIN {
    printf "round %d: verify while streaming %.0f MB/s %.2f ms CPU/MB | download then hash %.0f MB/s %.2f ms CPU/MB | throughput %.2fx, CPU %.2fx\n",
      i, sm, sc, am, ac, sm / am, sc / ac }'
done
python3 "$root/bench/lib/ratios.py" "$results" "64 MiB archive verified while streaming vs download then hash" 1.0 1.0
