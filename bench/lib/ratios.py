#!/usr/bin/env python3
"""Summarises alternating transfer rounds against curl.

Usage: ratios.py RESULTS TITLE MIN_THROUGHPUT_RATIO MAX_CPU_RATIO
RESULTS has one line per round: client_MBps client_cpu_ms_per_MB curl_MBps curl_cpu_ms_per_MB.
Prints the median ratio and the spread (min..max) of the rounds, beside the goals.
"""
import statistics
import sys

path, title, min_tp, max_cpu = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
tp, cpu = [], []
for line in open(path):
    f = [float(x) for x in line.split()]
    if len(f) != 4 or f[2] <= 0 or f[3] <= 0:
        continue
    tp.append(f[0] / f[2])
    cpu.append(f[1] / f[3])
if not tp:
    sys.exit(f"{title}: no complete rounds")
print(f"{title}, {len(tp)} rounds: throughput {statistics.median(tp):.2f}x (spread {min(tp):.2f}..{max(tp):.2f}, "
      f"goal >= {min_tp}x), CPU per MB {statistics.median(cpu):.2f}x (spread {min(cpu):.2f}..{max(cpu):.2f}, "
      f"goal <= {max_cpu}x)")
