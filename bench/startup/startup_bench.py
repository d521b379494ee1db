#!/usr/bin/env python3
"""Start-up of vantrel against a bare GTK window, measured from outside.

Runs inside its own D-Bus session and Xvfb display (run.sh arranges both). The programs run
alternately (A B A B ...); each run's time is from just before exec to the milestone the program
prints ("startup-mark <name> <CLOCK_MONOTONIC us>"), and its peak memory is the child's maximum
resident set. Milestones: the first frame (both programs), the sign-in screen taking input (no
stored sign-in), home with its conversation list (a restored sign-in whose local snapshot holds
the seeded conversations)."""
import json, os, shutil, signal, statistics, subprocess, sys, tempfile, threading, time

build = os.path.abspath(sys.argv[1])
pairs = int(os.environ.get("STARTUP_PAIRS", "15"))
conversations = int(os.environ.get("STARTUP_CONVERSATIONS", "2000"))
here = os.path.dirname(os.path.abspath(__file__))
devserver_dir = os.path.join(here, "..", "..", "devserver")
vantrel = os.path.join(build, "out", "vantrel")
bare = os.path.join(build, "bench", "bench_bare_window")
seed = os.path.join(build, "bench", "bench_startup_seed")


def fresh_home():
    home = tempfile.mkdtemp(prefix="vantrel-startup-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_CACHE_HOME=f"{home}/.cache",
               XDG_DATA_HOME=f"{home}/.local/share", NO_AT_BRIDGE="1", VANTREL_STARTUP_MARKS="1")
    # The figures do not follow the calendar: on a holiday the seasonal decor animates home every
    # frame, which no start, message or idle figure is about.
    prefs = os.path.join(env["XDG_DATA_HOME"], "vantrel")
    os.makedirs(prefs, exist_ok=True)
    with open(os.path.join(prefs, "prefs.json"), "w") as f:
        json.dump({"seasonal_touches_v1": False}, f)
    return home, env


def run_once(argv, env, mark, limit=60):
    """Seconds from exec to `mark`, and peak RSS in MiB."""
    env = dict(env, VANTREL_EXIT_AFTER_MARK=mark)
    start = time.clock_gettime(time.CLOCK_MONOTONIC)
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    # A program that hangs silently (a prompt, a dead server) would block the read below for good.
    watchdog = threading.Timer(limit, proc.kill)
    watchdog.start()
    at = None
    try:
        for line in proc.stdout:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "startup-mark" and parts[1] == mark:
                at = int(parts[2]) / 1e6
        _, status, usage = os.wait4(proc.pid, 0)
    finally:
        watchdog.cancel()
    if at is None:
        raise SystemExit(f"{os.path.basename(argv[0])} never reached {mark} within {limit} s")
    return at - start, usage.ru_maxrss / 1024.0


def alternate(runs, label_a, argv_a, env_a, mark_a, label_b=None, argv_b=None, env_b=None, mark_b=None):
    res = {label_a: ([], [])}
    if label_b:
        res[label_b] = ([], [])
    for _ in range(runs):
        t, m = run_once(argv_a, env_a, mark_a)
        res[label_a][0].append(t); res[label_a][1].append(m)
        if label_b:
            t, m = run_once(argv_b, env_b, mark_b)
            res[label_b][0].append(t); res[label_b][1].append(m)
    return res


def report(title, res, base=None):
    print(title)
    for label, (times, mems) in res.items():
        med = statistics.median(times) * 1000
        line = f"  {label:10s} median {med:7.1f} ms  (min {min(times)*1000:.1f}, max {max(times)*1000:.1f})  peak RSS {max(mems):6.1f} MiB"
        if base is not None:
            line += f"  ratio {statistics.median(times) / base:.2f}x"
        print(line)


def pair_ratios(res, label, base_label, index):
    """The ratio of each run to its alternating partner: (median, min, max)."""
    ratios = [a / b for a, b in zip(res[label][index], res[base_label][index])]
    return statistics.median(ratios), min(ratios), max(ratios)


def summary(rows):
    """One line per milestone: its median, the bare window's first frame, and the pairwise ratios
    of time and of peak memory with their spread."""
    print("milestone, vantrel vs the bare GTK window's first frame (pairwise ratios: median, min-max):")
    for name, res in rows:
        t, tlo, thi = pair_ratios(res, "vantrel", "bare-gtk", 0)
        m, mlo, mhi = pair_ratios(res, "vantrel", "bare-gtk", 1)
        print(f"  {name:12s} {statistics.median(res['vantrel'][0]) * 1000:7.1f} ms vs "
              f"{statistics.median(res['bare-gtk'][0]) * 1000:6.1f} ms  time {t:.2f}x ({tlo:.2f}-{thi:.2f})  "
              f"peak RSS {statistics.median(res['vantrel'][1]):6.1f} vs {statistics.median(res['bare-gtk'][1]):5.1f} MiB "
              f"{m:.2f}x ({mlo:.2f}-{mhi:.2f})")


def start_keyring(env):
    os.makedirs(env["XDG_DATA_HOME"], exist_ok=True)
    runtime = os.path.join(env["HOME"], "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    kenv = dict(env, XDG_RUNTIME_DIR=runtime)
    p = subprocess.Popen(["gnome-keyring-daemon", "--daemonize", "--unlock", "--components=secrets"],
                         env=kenv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    p.communicate(b"vantrel-bench-keyring")
    for _ in range(300):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                            "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
                           capture_output=True, text=True)
        if "true" in r.stdout:
            return
        time.sleep(0.05)
    raise SystemExit("the keyring did not start")


def start_devserver(env, count=None):
    denv = dict(env, PORT="0", DEVSERVER_SEED_CONVERSATIONS=str((count or conversations) - 1))
    proc = subprocess.Popen(["node", "server.js"], cwd=devserver_dir, env=denv, stdout=subprocess.PIPE, text=True)
    for line in proc.stdout:
        if "listening on" in line:
            return proc, line.strip().split()[-1]
    raise SystemExit("the devserver did not start")


def seed_session(env, count):
    """Signs demo1 in once through the seeding program (its session prints no marks)."""
    seed_env = {k: v for k, v in env.items() if k != "VANTREL_STARTUP_MARKS"}
    out = subprocess.run([seed, "demo1@example.com", "vantrel-demo", str(count)], env=seed_env,
                         capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise SystemExit("seeding failed: " + out.stderr.strip())
    return out.stdout.strip()


def stop_program(proc, reader=None):
    """Ends a measured program (a kill when it will not go) and its output reader."""
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(15)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    if reader:
        reader.join(5)


def main():
    homes = []
    try:
        # 1. First frame and sign-in screen: no stored sign-in, nothing to restore.
        home, env = fresh_home(); homes.append(home)
        env["VANTREL_SERVER_URL"] = "http://127.0.0.1:9"  # unreachable: sign-in shows without a server
        start_keyring(env)
        for argv, mark in ((vantrel, "first-frame"), (bare, "first-frame"), (vantrel, "sign-in")):
            run_once([argv], env, mark)  # warm caches
        first = alternate(pairs, "vantrel", [vantrel], env, "first-frame", "bare-gtk", [bare], env, "first-frame")
        base = statistics.median(first["bare-gtk"][0])
        report(f"exec to first frame, {pairs} alternating pairs:", first, base)
        signin = alternate(pairs, "vantrel", [vantrel], env, "sign-in", "bare-gtk", [bare], env, "first-frame")
        report("exec to the sign-in screen taking input (bare GTK: its first frame):",
               {"vantrel": signin["vantrel"]}, statistics.median(signin["bare-gtk"][0]))

        # 2. Home for a restored sign-in with the seeded conversations in the local snapshot.
        home2, env2 = fresh_home(); homes.append(home2)
        start_keyring(env2)  # the same bus: one Secret Service, entries in the first keyring
        server, url = start_devserver(env2)
        try:
            env2["VANTREL_SERVER_URL"] = url
            print(seed_session(env2, conversations))
            run_once([vantrel], env2, "home")
            home_res = alternate(pairs, "vantrel", [vantrel], env2, "home", "bare-gtk", [bare], env2, "first-frame")
            report(f"exec to home with {conversations} conversations restored (bare GTK: its first frame):",
                   {"vantrel": home_res["vantrel"]}, statistics.median(home_res["bare-gtk"][0]))
            summary([("first frame", first), ("sign-in", signin), (f"home {conversations}", home_res)])
        finally:
            server.send_signal(signal.SIGTERM)
            server.wait()
    finally:
        for h in homes:
            shutil.rmtree(h, ignore_errors=True)


if __name__ == "__main__":
    main()
