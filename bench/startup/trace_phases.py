#!/usr/bin/env python3
"""Where the start-up's time goes, phase by phase, measured on the real program.

Runs inside its own D-Bus session and Xvfb display (trace.sh arranges both), on the same two
roads as startup_bench.py: the sign-in screen (no stored sign-in) and home with the seeded
conversations restored. Every run prints all of its start-up marks; for each phase (from one mark
to the next, in the order they came) the median and range over the runs are printed, beside the
bare GTK window's first frame of the same rounds.

With TRACE_PERF=1 one more run of each road is recorded with `perf record` (software clock,
DWARF call graphs, the marks' clock) and the functions that ran on the main thread in each phase
are listed, inclusive, the longest first: what stands between exec and the page."""
import collections, os, re, shutil, signal, statistics, subprocess, sys, tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import startup_bench as sb  # noqa: E402  (its helpers; it reads the build folder from argv)

build = sb.build
runs = int(os.environ.get("TRACE_RUNS", "7"))
top = int(os.environ.get("TRACE_TOP", "12"))
use_perf = os.environ.get("TRACE_PERF") == "1" and shutil.which("perf")
# Frames that say nothing about the phase: the loop, the C++ call plumbing, the loader's entry.
boring = re.compile(r"^(_start|main|__libc_start|g_main_context_|g_application_run|std::|__invoke|"
                    r"_M_invoke|operator\(\)|sigc::|g_closure_invoke|g_signal_emit|\[unknown\]|"
                    r"platform::detail::|.*_callback$|lib[^ ]*\.so)")


def marks_of(argv, env, mark, limit=60):
    """Microseconds from exec to each mark of one run, in the order printed."""
    env = dict(env, VANTREL_EXIT_AFTER_MARK=mark)
    start = sb.time.clock_gettime(sb.time.CLOCK_MONOTONIC)
    out = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         timeout=limit).stdout
    got = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "startup-mark":
            got.append((parts[1], int(parts[2]) / 1e3 - start * 1e3))
    if not any(name == mark for name, _ in got):
        raise SystemExit(f"{os.path.basename(argv[0])} never reached {mark}")
    return got, start


def phases(title, env, mark):
    sb.run_once([sb.vantrel], env, mark)  # warm caches
    per = collections.OrderedDict()
    bare = []
    for _ in range(runs):
        got, _ = marks_of([sb.vantrel], env, mark)
        prev_name, prev_at = "exec", 0.0
        for name, at in got:
            per.setdefault(f"{prev_name} -> {name}", []).append(at - prev_at)
            prev_name, prev_at = name, at
        bare.append(sb.run_once([sb.bare], env, "first-frame")[0] * 1e3)
    print(f"{title}, {runs} runs (ms: median, min-max; bare GTK first frame {statistics.median(bare):.1f}):")
    total = 0.0
    for phase, values in per.items():
        med = statistics.median(values)
        total += med
        print(f"  {phase:36s} {med:7.1f}  ({min(values):.1f}-{max(values):.1f})   at {total:7.1f}")


def perf_phases(title, env, mark):
    data = tempfile.mktemp(prefix="vantrel-trace-", suffix=".data")
    env = dict(env, VANTREL_EXIT_AFTER_MARK=mark)
    try:
        rec = subprocess.run(["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-e", "cpu-clock", "-F", "5000",
                              "--call-graph", "dwarf,16384", "-o", data, sb.vantrel], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=120)
        bounds = [(p[1], int(p[2]) / 1e6) for p in (l.split() for l in rec.stdout.splitlines())
                  if len(p) == 3 and p[0] == "startup-mark"]
        script = subprocess.run(["perf", "script", "-i", data, "-F", "tid,time,ip,sym"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True).stdout
    finally:
        if os.path.exists(data):
            os.remove(data)
    samples, cur = [], None
    for line in script.splitlines():
        if not line.strip():
            if cur:
                samples.append(cur)
            cur = None
        elif not line.startswith("\t"):
            m = re.match(r"^\s*(\d+)\s+([\d.]+):", line)
            cur = (int(m.group(1)), float(m.group(2)), []) if m else None
        elif cur is not None:
            parts = line.strip().split(" ", 1)
            if len(parts) == 2:
                cur[2].append(re.sub(r"\+0x[0-9a-f]+$", "", parts[1]))
    if cur:
        samples.append(cur)
    print_perf_phases(title, samples, bounds)


def print_perf_phases(title, samples, bounds):
    if not samples or not bounds:
        print(f"{title}: perf recorded nothing")
        return
    # The program's main thread is the one whose id is the process's: its first sample is the exec.
    tids = {tid for tid, _, _ in samples}
    main_tid = min(tids)
    period_ms = 1000.0 / 5000
    print(f"{title}, main thread under perf (inclusive ms per phase):")
    prev_name, prev_at = "exec", min(t for tid, t, _ in samples if tid == main_tid)
    for name, at in bounds:
        counts = collections.Counter()
        busy = 0
        for tid, t, stack in samples:
            if tid != main_tid or not (prev_at <= t < at):
                continue
            busy += 1
            for fn in dict.fromkeys(f for f in stack if not boring.match(f)):
                counts[fn] += 1
        print(f"  {prev_name} -> {name}: {(at - prev_at) * 1e3:.1f} ms, main thread on a core {busy * period_ms:.1f} ms")
        for fn, n in counts.most_common(top):
            print(f"      {n * period_ms:6.1f}  {fn[:110]}")
        prev_name, prev_at = name, at


def main():
    homes = []
    try:
        home, env = sb.fresh_home(); homes.append(home)
        env["VANTREL_SERVER_URL"] = "http://127.0.0.1:9"
        sb.start_keyring(env)
        phases("sign-in screen", env, "sign-in")
        if use_perf:
            perf_phases("sign-in screen", env, "sign-in")

        home2, env2 = sb.fresh_home(); homes.append(home2)
        sb.start_keyring(env2)
        server, url = sb.start_devserver(env2)
        try:
            env2["VANTREL_SERVER_URL"] = url
            sb.seed_session(env2, sb.conversations)
            phases(f"home with {sb.conversations} conversations", env2, "home")
            if use_perf:
                perf_phases(f"home with {sb.conversations} conversations", env2, "home")
        finally:
            server.send_signal(signal.SIGTERM)
            server.wait()
    finally:
        for h in homes:
            shutil.rmtree(h, ignore_errors=True)


if __name__ == "__main__":
    main()
