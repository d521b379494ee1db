#!/usr/bin/env python3
"""Medians per size of the JSON lines a list benchmark printed, with the largest size's ratio
to each smaller one.  Usage: sizes_table.py FILE SIZE_KEY NOUN"""
import json
import statistics
import sys

path, size_key, noun = sys.argv[1:4]
runs = [json.loads(l) for l in open(path) if l.startswith("{")]
by = {}
for r in runs:
    by.setdefault(r[size_key], []).append(r)
sizes = sorted(by)
big = sizes[-1]
keys = [("cold_first_frame_ms", "first frame, cold: first open (ms)"), ("first_frame_ms", "first frame, warm median (ms)"), ("frame_median_ms", "frame median (ms)"),
        ("frame_p99_ms", "frame p99 (ms)"), ("max_rows_bound", "max rows bound"),
        ("row_widgets", "row widgets made"), ("peak_rss_kb", "peak RSS (KiB)"),
        ("rss_over_window_kb", "peak RSS over the bare window (KiB)"),
        ("end_waits", "waits at the oldest end"), ("end_wait_median_ms", "wait at the oldest end (ms)"),
        ("page_frames", "frames an older page reached"), ("page_frame_median_ms", "median of those frames (ms)"),
        ("page_frame_main_loop_median_ms", "of which main loop before it (ms)")]
keys = [(k, name) for k, name in keys if all(k in r for r in runs)]
if not any(k == "cold_first_frame_ms" for k, _ in keys):  # a median over every open, the first included
    keys = [(k, "first frame (ms)" if k == "first_frame_ms" else name) for k, name in keys]
print(f"median of {len(by[sizes[0]])} runs per size; frames per run: " +
      ", ".join(f"{n:,} {noun} {by[n][0]['frames']} ({by[n][0]['sweeps']} sweeps)" for n in sizes))
ratios = [f"{big // 1000}k/{n if n < 1000 else str(n // 1000) + 'k'}" for n in sizes[:-1]]
print(f"{'':38}" + "".join(f"{n:>12,}" for n in sizes) + "".join(f"{r:>9}" for r in ratios))
for k, name in keys:
    med = {n: statistics.median(r[k] for r in by[n]) for n in sizes}
    row = "".join(f"{med[n]:12.3f}" for n in sizes)
    row += "".join(f"{(med[big] / med[n] if med[n] else float('nan')):9.2f}" for n in sizes[:-1])
    print(f"{name:38}{row}")
