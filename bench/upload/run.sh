#!/usr/bin/env bash
# Usage: bench/upload/run.sh BUILD_DIR [ROUNDS]   (a release tree: scripts/build release)
# A 100 MB file uploaded to a devserver on loopback, alternating one upload by the client's media
# service (resumable sessions, 4 MiB chunks) with curl posting the same file to /api/media/upload.
# Prints each round's throughput and CPU time per MB (user + system) of both, their ratios, and the
# median with the spread over the rounds. Run it pinned, e.g. `taskset -c 13,14 bench/upload/run.sh`.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR [ROUNDS]}"
rounds="${2:-5}"
bench="$build/out/upload_bench"
[ -x "$bench" ] || bench="$build/bench/upload_bench"
[ -x "$bench" ] || { echo "upload_bench not built in $build" >&2; exit 1; }

source "$root/bench/lib/devserver.sh" "$root" vantrel_upload_bench
file="$work/upload.bin"
head -c 100000000 /dev/urandom > "$file"
bytes=100000000
results="$work/results"
: > "$results"

for i in $(seq 1 "$rounds"); do
  HOME="$work" XDG_DATA_HOME="$work/data" VANTREL_BENCH_ORIGIN="$origin" VANTREL_BENCH_TOKEN="$token" \
    VANTREL_BENCH_FILE="$file" "$bench" --benchmark_format=csv 2> >(grep -v '^\*\* Message' >&2) > "$work/client.csv"
  client="$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    /BM_Upload100MBResumable/ { printf "%s %s", $col["bytes_per_second"] / 1e6, $col["cpu_ms_per_MB"] }' "$work/client.csv")"
  python3 "$root/bench/lib/cputime.py" "$work/curl.time" curl -s -o /dev/null \
    -H "Authorization: Bearer $token" -F "file=@$file;type=application/octet-stream" "$origin/api/media/upload"
  curl_run="$(awk -v b="$bytes" '{ printf "%s %s", b / $1 / 1e6, ($2 + $3) * 1000 / (b / 1e6) }' "$work/curl.time")"
  curl -s -o /dev/null -X POST "$origin/api/dev/media-clear"
  echo "$client $curl_run" >> "$results"
  read -r cm cc um uc <<< "$client $curl_run"
  awk -v i="$i" -v cm="$cm" -v cc="$cc" -v um="$um" -v uc="$uc" 'BEGIN {
    printf "round %d: client %.0f MB/s %.2f ms CPU/MB | curl %.0f MB/s %.2f ms CPU/MB | throughput %.2fx, CPU %.2fx\n",
      i, cm, cc, um, uc, cm / um, cc / uc }'
done
python3 "$root/bench/lib/ratios.py" "$results" "upload 100 MB vs curl" 0.9 1.5
