#!/usr/bin/env bash
# Prints the LocalDb figures and the batch ratio against raw SQLite.  Usage: run.sh BUILD_DIR [ROUNDS]
# The batch is written in rounds, each round one batch of every way in turn (the order turning
# from round to round), and each ratio is taken within its round, so a slow stretch of the
# machine falls on the anchor as often as on LocalDb. Run it pinned, e.g. `taskset -c 11,12`.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR [ROUNDS]}"
rounds="${2:-11}"
bin="$build/bench/localdb_bench"
csv="$(mktemp)"
trap 'rm -f "$csv"' EXIT
LOCALDB_ROUNDS="$rounds" "$bin" --benchmark_format=csv 2>/dev/null >"$csv"
# name,iterations,real_time,cpu_time,time_unit,...,counters by their header names
awk -F, '
  NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
  { name = $1; gsub(/"/, "", name) }
  name ~ /^BM_BatchRounds/ {
    printf "batch of 10000, %d rounds, medians: raw SQLite %.1f ms, raw SQLite with sealed texts %.1f ms, LocalDb clear %.1f ms, sealed %.1f ms\n",
      $col["rounds"], $col["raw_ms"], $col["raw_sealed_ms"], $col["clear_ms"], $col["sealed_ms"]
    printf "LocalDb / raw SQLite: %.2fx clear (spread %.2f..%.2f), %.2fx sealed (spread %.2f..%.2f) (goal: sealed within 1.5x)\n",
      $col["clear_x"], $col["clear_x_min"], $col["clear_x_max"], $col["sealed_x"], $col["sealed_x_min"], $col["sealed_x_max"]
    printf "processor time of every thread, LocalDb / raw SQLite (median): %.2fx clear, %.2fx sealed\n", $col["clear_cpu_x"], $col["sealed_cpu_x"]
    printf "raw SQLite with the texts already sealed / raw SQLite: %.2fx (spread %.2f..%.2f): the sealed format'"'"'s own share\n",
      $col["raw_sealed_x"], $col["raw_sealed_x_min"], $col["raw_sealed_x_max"]
  }
  name ~ /^BM_LocalDbNewestPage\/0/ { p = $3 }
  name ~ /^BM_LocalDbNewestPage\/1/ { ps = $3 }
  name ~ /^BM_LocalDbOpenLarge/ { o = $3 }
  END {
    if (o > 0) printf "open of a 100000-message file (with quick_check): %.1f ms\n", o
    if (p > 0) printf "newest page of 50 of 100000: %.3f ms clear, %.3f ms sealed (goal: under 2 ms)\n", p / 1000, ps / 1000
  }' "$csv"
