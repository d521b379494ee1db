#!/usr/bin/env python3
"""Resident memory of vantrel idle on home, against a bare GTK window idle as long.

Usage: idle_rss.py BUILD_DIR [PAIRS]; run inside a D-Bus session and an Xvfb display started with
-noreset (bench/home/run.sh arranges both). HOME_IDLE_CONVERSATIONS (default 2000) and
HOME_IDLE_SECONDS (default 10) change the size and the wait; BARE_WINDOW names another
bench_bare_window (a build from before it had --stay); HOME_IDLE_SMAPS=PREFIX keeps each
program's last /proc/PID/smaps in PREFIX-vantrel and PREFIX-bench_bare_window.

Both programs run on the same display, with the same environment and cores, alternately: vantrel
with a restored sign-in whose snapshot holds the conversations, from exec to its home mark, and
bench_bare_window --stay to its first frame; each then idles HOME_IDLE_SECONDS, and its VmRSS is
read from /proc from outside. The display has had a GTK program on it before either, as any
desktop session has: the first GTK 3 program on a display loads Mesa (libGL, the software driver
and LLVM, some 55 MiB) to choose its visuals and leaves them on the root window (GDK_VISUALS) for
the later ones, which then load none of it."""
import os, signal, statistics, subprocess, sys, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
import startup_bench as sb  # noqa: E402  (its helpers: homes, keyring, devserver)

pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
conversations = int(os.environ.get("HOME_IDLE_CONVERSATIONS", "2000"))
idle = float(os.environ.get("HOME_IDLE_SECONDS", "10"))
cpus = os.environ.get("BENCH_CPUS", "11,12")
bare_window = os.environ.get("BARE_WINDOW", sb.bare)


def status_kb(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                fields[key] = int(value.split()[0])
    return fields


def idle_rss(argv, env, mark, limit=60):
    """The program's /proc status figures HOME_IDLE_SECONDS after it printed `mark`."""
    proc = subprocess.Popen(["taskset", "-c", cpus] + argv, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    reached = threading.Event()

    def drain():  # the program keeps writing; a full pipe would stall it
        for line in proc.stdout:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "startup-mark" and parts[1] == mark:
                reached.set()

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    try:
        if not reached.wait(limit):
            raise SystemExit(f"{os.path.basename(argv[0])} never reached {mark} within {limit} s")
        time.sleep(idle)
        if os.environ.get("HOME_IDLE_SMAPS"):
            with open(f"/proc/{proc.pid}/smaps") as f, open(f"{os.environ['HOME_IDLE_SMAPS']}-{os.path.basename(argv[0])}", "w") as out:
                out.write(f.read())
        return status_kb(proc.pid)  # taskset execs the program: the same process
    finally:
        sb.stop_program(proc, reader)


def spread(values):
    return f"{statistics.median(values):.1f} ({min(values):.1f}-{max(values):.1f})"


def main():
    home, env = sb.fresh_home()
    server = None
    try:
        sb.start_keyring(env)
        server, url = sb.start_devserver(env, conversations)
        env["VANTREL_SERVER_URL"] = url
        seed_env = {k: v for k, v in env.items() if k != "VANTREL_STARTUP_MARKS"}
        out = subprocess.run([sb.seed, "demo1@example.com", "vantrel-demo", str(conversations)], env=seed_env,
                             capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            raise SystemExit("seeding failed: " + out.stderr.strip())
        # The first GTK program on the display, and warm caches for both.
        sb.run_once([bare_window], env, "first-frame")
        sb.run_once([sb.vantrel], env, "home")
        app, bare = [], []
        for _ in range(pairs):
            app.append(idle_rss([sb.vantrel], env, "home"))
            bare.append(idle_rss([bare_window, "--stay"], env, "first-frame"))
        mib = lambda runs, key: [r[key] / 1024 for r in runs]  # noqa: E731
        print(f"idle RSS, {idle:g} s after the mark, {pairs} alternating pairs (MiB, median (min-max)):")
        for label, runs in ((f"vantrel on home, {conversations} conversations", app), ("bare GTK window", bare)):
            print(f"  {label:40s} {spread(mib(runs, 'VmRSS'))}  anon {spread(mib(runs, 'RssAnon'))}  "
                  f"file {spread(mib(runs, 'RssFile'))}  shmem {spread(mib(runs, 'RssShmem'))}")
        for i, (a, b) in enumerate(zip(app, bare), 1):
            print(f"  pair {i}: vantrel {a['VmRSS'] / 1024:.1f} (anon {a['RssAnon'] / 1024:.1f}), bare {b['VmRSS'] / 1024:.1f}")
        ratios = [a["VmRSS"] / b["VmRSS"] for a, b in zip(app, bare)]
        print(f"idle RSS on home with {conversations} conversations vs a bare GTK window idle as long: "
              f"{statistics.median(ratios):.2f}x ({min(ratios):.2f}-{max(ratios):.2f}, {pairs} pairs)")
    finally:
        if server:
            server.send_signal(signal.SIGTERM)
            server.wait()
        sb.shutil.rmtree(home, ignore_errors=True)


main()
