#!/usr/bin/env python3
"""Runs a command and prints its wall time, user and system CPU seconds (microsecond resolution;
/usr/bin/time rounds to 10 ms, too coarse for a transfer of a few hundred milliseconds).

Usage: cputime.py OUTFILE COMMAND [ARGS...]   (OUTFILE gets "wall user system")
"""
import os
import subprocess
import sys
import time

out, cmd = sys.argv[1], sys.argv[2:]
start = time.perf_counter()
proc = subprocess.Popen(cmd)
_, status, usage = os.wait4(proc.pid, 0)
wall = time.perf_counter() - start
with open(out, "w") as f:
    f.write(f"{wall:.6f} {usage.ru_utime:.6f} {usage.ru_stime:.6f}\n")
sys.exit(os.waitstatus_to_exitcode(status))
