#!/usr/bin/env python3
"""Peak resident memory of the real vantrel with 5,000 hostile conversations, above the empty home.

Usage: hostile_rss.py BUILD_DIR [PAIRS]; run inside a D-Bus session and an Xvfb display started
with -noreset, as idle_rss.py (bench/home/run.sh arranges both). HOSTILE_CONVERSATIONS (default
5000) and HOSTILE_AFTER_SECONDS (default 10) change the size and how long after home it samples;
HOSTILE_TRACE=FILE keeps every run's samples (ms since exec, VmRSS KiB).

Two devservers: one with only the chat with Demo Two (the empty home), one with that chat and
the rest at the sizes a hostile server could push (DEVSERVER_SEED_HOSTILE). Each has its own
folders, D-Bus session and keyring, and is signed in once, so the program restores the sign-in, shows home from its local snapshot and then does what it does after home:
fetches the list, reads and compares it, stores its rows, draws. The runs alternate (empty,
hostile, ...); each samples VmRSS from outside every 20 ms from exec to HOSTILE_AFTER_SECONDS
after its home mark, and its peak is the larger of the highest sample and the kernel's VmHWM read
at the end. A pair's figure is the hostile run's peak less the empty run's peak."""
import os, signal, statistics, subprocess, sys, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
import startup_bench as sb  # noqa: E402  (its helpers: homes, keyring, devserver)

pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
hostile_count = int(os.environ.get("HOSTILE_CONVERSATIONS", "5000"))
after = float(os.environ.get("HOSTILE_AFTER_SECONDS", "10"))
cpus = os.environ.get("BENCH_CPUS", "11,12")
trace = os.environ.get("HOSTILE_TRACE")


def start_keyring(env):
    """startup_bench's keyring, on this variant's own bus."""
    runtime = os.path.join(env["HOME"], "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    os.makedirs(env["XDG_DATA_HOME"], exist_ok=True)
    p = subprocess.Popen(["gnome-keyring-daemon", "--daemonize", "--unlock", "--components=secrets"],
                         env=dict(env, XDG_RUNTIME_DIR=runtime), stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    p.communicate(b"vantrel-bench-keyring")
    for _ in range(300):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                            "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
                           env=env, capture_output=True, text=True)
        if "true" in r.stdout:
            return
        time.sleep(0.05)
    raise SystemExit("the keyring did not start")


def status_kb(pid):
    fields = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in ("VmRSS", "VmHWM"):
                    fields[key] = int(value.split()[0])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return fields


class Variant:
    """One account's home: its own folders, devserver, D-Bus session and keyring, as two users of
    one machine have (a shared keyring would hold one sign-in and one key for sealed rows)."""

    def __init__(self, label, count, hostile):
        self.label, self.count = label, count
        self.home, env = sb.fresh_home()
        env["DEVSERVER_SEED_HOSTILE"] = "1" if hostile else "0"
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                    stdout=subprocess.PIPE, text=True)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()
        self.server, url = sb.start_devserver(env, count)
        # The devserver's output is read to its end: a full pipe would stall the server.
        threading.Thread(target=lambda: [None for _ in self.server.stdout], daemon=True).start()
        env["VANTREL_SERVER_URL"] = url
        self.env = env
        start_keyring(env)
        self.sign_in()

    def sign_in(self):
        """Stores this server's sign-in and its list's snapshot."""
        seed_env = {k: v for k, v in self.env.items() if k != "VANTREL_STARTUP_MARKS"}
        out = subprocess.run([sb.seed, "demo1@example.com", "vantrel-demo", str(self.count)], env=seed_env,
                             capture_output=True, text=True, timeout=300)
        if out.returncode != 0:
            raise SystemExit(f"seeding {self.label} failed: " + out.stderr.strip())

    def stop(self):
        self.server.send_signal(signal.SIGTERM)
        self.server.wait()
        self.bus.terminate()
        self.bus.wait()
        sb.shutil.rmtree(self.home, ignore_errors=True)


def peak_run(variant, limit=240):
    """(peak KiB, ms from exec to home, samples) of one run to `after` s past its home mark."""
    start = time.monotonic()
    proc = subprocess.Popen(["taskset", "-c", cpus, sb.vantrel], env=variant.env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    home_at = []

    def drain():  # the program keeps writing; a full pipe would stall it
        for line in proc.stdout:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "startup-mark" and parts[1] == "home" and not home_at:
                home_at.append(time.monotonic())

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    samples, peak = [], 0
    try:
        while True:
            now = time.monotonic()
            kb = status_kb(proc.pid).get("VmRSS")  # taskset execs the program: the same process
            if kb:
                samples.append((round((now - start) * 1000), kb))
                peak = max(peak, kb)
            if home_at and now - home_at[0] >= after:
                break
            if not home_at and now - start > limit:
                raise SystemExit(f"vantrel never reached home within {limit} s ({variant.label})")
            if proc.poll() is not None:
                raise SystemExit(f"vantrel exited with status {proc.returncode} ({variant.label})")
            time.sleep(0.02)
        peak = max(peak, status_kb(proc.pid).get("VmHWM", 0))
        return peak, (home_at[0] - start) * 1000, samples
    finally:
        sb.stop_program(proc, reader)


def spread(values, fmt="{:.1f}"):
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))}-{fmt.format(max(values))})"


def main():
    variants = []
    try:
        empty = Variant("empty", 1, False)
        variants.append(empty)
        hostile = Variant("hostile", hostile_count, True)
        variants.append(hostile)
        # The first GTK program on the display, and warm caches for both.
        sb.run_once([sb.bare], empty.env, "first-frame")
        results = {"empty": [], "hostile": []}
        for n in range(pairs + 1):
            for v in (empty, hostile):
                peak, home_ms, samples = peak_run(v)
                if n == 0:
                    continue  # warm-up pair
                results[v.label].append((peak, home_ms))
                if trace:
                    with open(trace, "a") as f:
                        f.write(f"{v.label} {n} home_ms={home_ms:.0f} peak_kb={peak} " +
                                " ".join(f"{t}:{kb}" for t, kb in samples) + "\n")
        mib = lambda label: [p / 1024 for p, _ in results[label]]  # noqa: E731
        above = [h - e for h, e in zip(mib("hostile"), mib("empty"))]
        print(f"peak RSS from exec to {after:g} s after home, {pairs} alternating pairs (MiB, median (min-max)):")
        print(f"  empty home                      {spread(mib('empty'))}, home after "
              f"{spread([t for _, t in results['empty']], '{:.0f}')} ms")
        print(f"  {hostile_count} hostile conversations   {spread(mib('hostile'))}, home after "
              f"{spread([t for _, t in results['hostile']], '{:.0f}')} ms")
        print(f"peak above the empty home, {hostile_count} hostile conversations: +{spread(above)} MiB "
              f"(pairs: {', '.join(f'{a:.1f}' for a in above)})")
    finally:
        for v in variants:
            v.stop()


main()
