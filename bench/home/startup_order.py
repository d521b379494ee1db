#!/usr/bin/env python3
"""Writes cmake/app_startup_order.txt: the application library's functions that start-up with a
restored sign-in and an idle home run, for the linker to lay side by side.

Usage: startup_order.py BUILD_DIR; run inside a D-Bus session and an Xvfb display started with
-noreset, as idle_rss.py is (needs valgrind):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" python3 bench/home/startup_order.py build/release

The program runs under callgrind from exec to its home mark with HOME_IDLE_CONVERSATIONS (default
2000) conversations and idles HOME_IDLE_SECONDS (default 10) there, as idle_rss.py measures it;
every function of the library it entered is listed by its symbol name, sorted, beside those the
list held that the library still defines (a run's timing decides a few of them). Run it again when
start-up's code has moved much: a function missing from the list only keeps its usual place."""
import os, re, signal, subprocess, sys, tempfile, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
import startup_bench as sb  # noqa: E402  (its helpers: homes, keyring, devserver)

conversations = int(os.environ.get("HOME_IDLE_CONVERSATIONS", "2000"))
idle = float(os.environ.get("HOME_IDLE_SECONDS", "10"))
cpus = os.environ.get("BENCH_CPUS", "11,12")
library = os.path.realpath(os.path.join(sb.build, "out", "lib", "libvantrel_app.so"))
target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "app_startup_order.txt")


def functions_run(profile):
    """Names of the library's functions the callgrind profile entered (its own or as callees)."""
    names, ob, cob = set(), None, None
    with open(profile) as f:
        for line in f:
            if line.startswith("ob="):
                ob, cob = line[3:].strip(), None
            elif line.startswith("fn=") and ob == library:
                names.add(line[3:].strip())
            elif line.startswith("cob="):
                cob = line[4:].strip()
            elif line.startswith("cfn="):
                if (cob or ob) == library:
                    names.add(line[4:].strip())
                cob = None
    # Callgrind marks recursion levels ('2) and names code without a symbol by its address.
    return {re.sub(r"'\d+$", "", n) for n in names if not n.startswith("0x")}


def main():
    home, env = sb.fresh_home()
    server = None
    out_dir = tempfile.mkdtemp(prefix="vantrel-order-")
    try:
        sb.start_keyring(env)
        server, url = sb.start_devserver(env, conversations)
        env["VANTREL_SERVER_URL"] = url
        seed_env = {k: v for k, v in env.items() if k != "VANTREL_STARTUP_MARKS"}
        subprocess.run([sb.seed, "demo1@example.com", "vantrel-demo", str(conversations)], env=seed_env,
                       check=True, capture_output=True, timeout=120)
        sb.run_once([sb.bare], env, "first-frame")
        sb.run_once([sb.vantrel], env, "home")  # the stored snapshot and warm caches, as measured
        profile = os.path.join(out_dir, "callgrind.out")
        proc = subprocess.Popen(["taskset", "-c", cpus, "valgrind", "--tool=callgrind", "--demangle=no",
                                 "--compress-strings=no", "--compress-pos=no", f"--callgrind-out-file={profile}",
                                 sb.vantrel], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        reached = threading.Event()

        def drain():
            for line in proc.stdout:
                if line.split()[:2] == ["startup-mark", "home"]:
                    reached.set()

        threading.Thread(target=drain, daemon=True).start()
        if not reached.wait(600):
            proc.kill()
            raise SystemExit("vantrel never reached home under callgrind")
        time.sleep(idle)
        proc.send_signal(signal.SIGTERM)
        proc.wait(300)
        run = functions_run(profile)
        if not run:
            raise SystemExit(f"no function of {library} in the profile")
        defined = set(subprocess.run(["nm", "--defined-only", "--format=just-symbols", library], check=True,
                                     capture_output=True, text=True).stdout.split())
        listed = set(open(target).read().split()) if os.path.exists(target) else set()
        names = sorted(run | (listed & defined))
        with open(target, "w") as f:
            f.write("\n".join(names) + "\n")
        print(f"{len(names)} functions written to {os.path.normpath(target)}")
    finally:
        if server:
            server.send_signal(signal.SIGTERM)
            server.wait()
        sb.shutil.rmtree(home, ignore_errors=True)
        sb.shutil.rmtree(out_dir, ignore_errors=True)


main()
