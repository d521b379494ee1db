#!/usr/bin/env bash
# Usage: bench/upload/run.sh BUILD_DIR [ROUNDS]   (a release tree: scripts/build release)
# A 100 MB file uploaded to a devserver on loopback, alternating one upload by the client's media
# service (resumable sessions, 4 MiB chunks) with curl sending the same file to the same endpoint:
# one curl process PUTs the 4 MiB pieces of the file one after another on one connection into a
# session opened beforehand, then completes it. Prints each round's throughput and CPU time per MB
# (user + system) of both, their ratios, and the median with the spread over the rounds; then the
# same against one curl POST of the whole file to /api/media/upload, for reference.
# Run it pinned, e.g. `taskset -c 11,12 bench/upload/run.sh BUILD_DIR`.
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
single="$work/single"
: > "$results"
: > "$single"
chunk=4194304
split -b "$chunk" -d -a 3 "$file" "$work/piece."
# The file both sides read is written like curl's pieces: written from /dev/urandom in small
# blocks, its page cache costs about half as much again per read as the pieces' does.
cat "$work"/piece.* > "$file"
# Opens a session (not timed) and writes the arguments of one curl run that fills and completes it.
curl_session_args() {
  local sid start=0 end n
  sid="$(curl -fsS -H "Authorization: Bearer $token" -H 'content-type: application/json' \
    -d "{\"purpose\":\"media\",\"fileName\":\"bench.bin\",\"fileSize\":$bytes,\"mimeType\":\"application/octet-stream\"}" \
    "$origin/api/media/upload-sessions" | sed -n 's/.*"sessionId":"\([^"]*\)".*/\1/p')"
  : > "$work/curl.args"
  for piece in "$work"/piece.*; do
    n="$(stat -c %s "$piece")"
    end=$((start + n - 1))
    printf '%s\n' -sS -o /dev/null -H "Authorization: Bearer $token" -H "Content-Type: application/octet-stream" \
      -H "Content-Range: bytes $start-$end/$bytes" -T "$piece" \
      "$origin/api/media/upload-sessions/$sid?start=$start&end=$end&total=$bytes" --next >> "$work/curl.args"
    start=$((end + 1))
  done
  printf '%s\n' -sS -o /dev/null -X POST -H "Authorization: Bearer $token" "$origin/api/media/upload-sessions/$sid/complete" \
    >> "$work/curl.args"
}

for i in $(seq 1 "$rounds"); do
  HOME="$work" XDG_DATA_HOME="$work/data" VANTREL_BENCH_ORIGIN="$origin" VANTREL_BENCH_TOKEN="$token" \
    VANTREL_BENCH_FILE="$file" "$bench" --benchmark_format=csv 2> >(grep -v '^\*\* Message' >&2) > "$work/client.csv"
  client="$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
    /BM_Upload100MBResumable/ { printf "%s %s", $col["bytes_per_second"] / 1e6, $col["cpu_ms_per_MB"] }' "$work/client.csv")"
  curl_session_args
  mapfile -t args < "$work/curl.args"
  python3 "$root/bench/lib/cputime.py" "$work/curl.time" curl "${args[@]}"
  curl_run="$(awk -v b="$bytes" '{ printf "%s %s", b / $1 / 1e6, ($2 + $3) * 1000 / (b / 1e6) }' "$work/curl.time")"
  curl -s -o /dev/null -X POST "$origin/api/dev/media-clear"
  python3 "$root/bench/lib/cputime.py" "$work/single.time" curl -s -o /dev/null \
    -H "Authorization: Bearer $token" -F "file=@$file;type=application/octet-stream" "$origin/api/media/upload"
  single_run="$(awk -v b="$bytes" '{ printf "%s %s", b / $1 / 1e6, ($2 + $3) * 1000 / (b / 1e6) }' "$work/single.time")"
  curl -s -o /dev/null -X POST "$origin/api/dev/media-clear"
  echo "$client $curl_run" >> "$results"
  echo "$client $single_run" >> "$single"
  read -r cm cc um uc <<< "$client $curl_run"
  awk -v i="$i" -v cm="$cm" -v cc="$cc" -v um="$um" -v uc="$uc" 'BEGIN {
    printf "round %d: client %.0f MB/s %.2f ms CPU/MB | curl %.0f MB/s %.2f ms CPU/MB | throughput %.2fx, CPU %.2fx\n",
      i, cm, cc, um, uc, cm / um, cc / uc }'
done
python3 "$root/bench/lib/ratios.py" "$results" "upload 100 MB vs curl, same endpoint" 0.9 1.5
python3 "$root/bench/lib/ratios.py" "$single" "upload 100 MB vs one curl POST to /api/media/upload" 0.9 1.5
