#!/usr/bin/env bash
# Usage: bench/media/run.sh BUILD_DIR [ROUNDS]   (a release tree: scripts/build release)
# The media cache on a devserver: a cache hit, then rounds alternating one 50 MiB download into the
# cache with curl fetching the same file with the same token. Prints each round's throughput and
# CPU time per MB (user + system) of both, their ratios, and the median with the spread over the
# rounds. Run it pinned, e.g. `taskset -c 11,12 bench/media/run.sh`.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR [ROUNDS]}"
rounds="${2:-5}"
bench="$build/out/media_bench"
[ -x "$bench" ] || bench="$build/bench/media_bench"
[ -x "$bench" ] || { echo "media_bench not built in $build" >&2; exit 1; }

source "$root/bench/lib/devserver.sh" "$root" vantrel_media_bench
seed() { curl -fsS -X POST -H 'content-type: application/json' -d "{\"size\": $1}" "$origin/api/dev/media-file" | node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>process.stdout.write(JSON.parse(s).url))'; }
bytes=52428800
big="$(seed $bytes)"
small="$(seed 20000)"
run_bench() {
  HOME="$work" XDG_DATA_HOME="$work/data" VANTREL_BENCH_ORIGIN="$origin" VANTREL_BENCH_TOKEN="$token" \
    VANTREL_BENCH_MEDIA_URL="$big" VANTREL_BENCH_SMALL_URL="$small" "$bench" "$@" 2> >(grep -v '^\*\* Message' >&2)
}
run_bench --benchmark_filter=BM_CacheHit
results="$work/results"
: > "$results"

for i in $(seq 1 "$rounds"); do
  run_bench --benchmark_filter=BM_Download50MB --benchmark_format=csv > "$work/client.csv"
  client="$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    /BM_Download50MB/ { printf "%s %s", $col["bytes_per_second"] / 1e6, $col["cpu_ms_per_MB"] }' "$work/client.csv")"
  python3 "$root/bench/lib/cputime.py" "$work/curl.time" curl -fsS -o "$work/curl.out" -H "Authorization: Bearer $token" "$origin$big"
  rm -f "$work/curl.out"
  curl_run="$(awk -v b="$bytes" '{ printf "%s %s", b / $1 / 1e6, ($2 + $3) * 1000 / (b / 1e6) }' "$work/curl.time")"
  echo "$client $curl_run" >> "$results"
  read -r cm cc um uc <<< "$client $curl_run"
  awk -v i="$i" -v cm="$cm" -v cc="$cc" -v um="$um" -v uc="$uc" 'BEGIN {
    printf "round %d: cache %.0f MB/s %.2f ms CPU/MB | curl %.0f MB/s %.2f ms CPU/MB | throughput %.2fx, CPU %.2fx\n",
      i, cm, cc, um, uc, cm / um, cc / uc }'
done
python3 "$root/bench/lib/ratios.py" "$results" "download 50 MiB into the media cache vs curl" 0.9 1.2
