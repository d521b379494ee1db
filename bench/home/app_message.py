#!/usr/bin/env python3
"""The cost of one incoming `message:new` in the real program, on home, measured from outside.

Usage: app_message.py BUILD_DIR CONVERSATIONS [RUNS]; run inside a D-Bus session and an Xvfb
display started with -noreset (bench/home/run_app_message.sh arranges both, one session per
process: the keyring's entries name no server). Prints one JSON line per run. APP_MESSAGE_COUNT
(default 10) is the messages of a run, APP_MESSAGE_GAP (default 1.2 s) the time between two of
them, APP_MESSAGE_WARM (default 1) the messages sent before them and not counted; BENCH_CPUS
picks the cores. APP_MESSAGE_PERF=FILE records a perf profile of the message phase
(APP_MESSAGE_PERF_CALLS: its call graphs, default fp; dwarf,16384 where libraries lack frame
pointers; APP_MESSAGE_PERF_EVENTS=LIST records those events instead, probes say, with call graphs
only when APP_MESSAGE_PERF_CALLS is given).

Each run is one process of `vantrel` with a restored sign-in whose snapshot holds the
conversations, from exec to its home mark, then left to settle; a first start before the runs
does the home's one-time work. The first message a process receives runs its code for the first
time (pages read in, symbols bound, accessible objects made): a warm-up message before the idle
phase pays for that, once, as a program in use has. It comes after the program's notification
grace (a message in the first seconds after start shows none), so that it also takes the
notification's road for the first time: otherwise the first counted message does, and its
one-time cost (about 12 ms) divided among the messages makes the figure fall as their number
grows.
Demo Two then writes to Demo One through the devserver one message at a time, each alone (the
gap is longer than the list's wait for messages to pause, so every message pays for whatever
follows it, as a single message in use does), and the program's processor time is read from
/proc before and after: the main thread's (schedstat, ns) and the whole process's (utime +
stime, every thread, the ended ones too). An idle phase of the same length just before gives
what the program spends without messages; the figure per message is the difference divided by
the messages.
APP_MESSAGE_STDERR=FILE keeps the program's messages.

APP_MESSAGE_INSTR=1 counts instructions instead of time, which a loaded or throttled host does
not change: the program and its anchor run under callgrind with counting off, switched on for
the idle phase and dumped after it and after the messages; each row then gives the main thread's
instructions per message beyond idle (main_instr, anchor_main_instr). Its phases are 50 messages
(a minute each) unless APP_MESSAGE_COUNT says otherwise: what the program does once a minute (the
pets card's age of the last fix, which lays home out again) then falls once into each, where a
shorter phase holds it or not at random, a tenth of a message's count either way. Other periodic
work still falls into either phase at random. APP_MESSAGE_INSTR_KEEP=DIR keeps the dumps there
(per function: callgrind_annotate).

Each run is followed by its anchor, on the same display and cores: the bare GTK window of the
start-up bench, given one line per message with the same gap and the same idle phase, which it
paints as a badge-sized count (one wake-up, one redraw request and one frame of a few pixels, the
least a message can cost a GTK window). The machine's speed drifts over hours; the ratio to the
anchor beside it does not.

A desktop also has a notification server, and a message on home (its chat not open) is shown
there: the bench runs one on the session bus (bench_notification_daemon, answering as a server
does; APP_MESSAGE_NOTIFY_SERVER=0 leaves the session without, where the program skips the
notification quietly after the first failure; APP_MESSAGE_NOTIFY_DAEMON names another build's).

A desktop has a window manager, Xvfb has none: GDK then asks the X server at every frame (at
most once a second) whether one has come, a round trip a desktop never pays. The bench marks
the display as managed, as a window manager does, with no hints supported (APP_MESSAGE_BARE_X=1
leaves it bare)."""
import ctypes, json, os, signal, subprocess, sys, threading, time, urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
import startup_bench as sb  # noqa: E402  (its helpers: homes, keyring, devserver)

size = int(sys.argv[2])
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 1
instr = os.environ.get("APP_MESSAGE_INSTR") == "1"
count = int(os.environ.get("APP_MESSAGE_COUNT", "50" if instr else "10"))
gap = float(os.environ.get("APP_MESSAGE_GAP", "1.2"))
warm = int(os.environ.get("APP_MESSAGE_WARM", "1"))
cpus = os.environ.get("BENCH_CPUS", "11,12")
ticks = os.sysconf("SC_CLK_TCK")
instr_dir = None  # the dumps' folder, in instruction mode
NOTIFY_GRACE = 6.0  # s after home; the program's own grace is 5 s from sign-in's binding


def post(url, path, body, token=None):
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = f"Bearer {token}"
    req = urllib.request.Request(url + path, data=json.dumps(body).encode(), headers=headers, method="POST")
    with urllib.request.urlopen(req, timeout=30) as r:
        return json.loads(r.read())


def get(url, path, token):
    req = urllib.request.Request(url + path, headers={"Authorization": f"Bearer {token}"})
    with urllib.request.urlopen(req, timeout=30) as r:
        return json.loads(r.read())


def send(url, chat, text):
    """Demo Two writes `text` to Demo One through the devserver."""
    post(url, "/api/dev/chat/as-user", {"email": "demo2@example.com", "event": "message:send",
                                        "payload": {"conversationId": chat, "text": text}})


def demo_chat(url):
    """The direct chat of Demo Two with Demo One."""
    signed = post(url, "/api/auth/login", {"email": "demo2@example.com", "password": "vantrel-demo"})
    token = signed["accessToken"]
    users = get(url, "/api/users", token)
    users = users.get("users", users) if isinstance(users, dict) else users
    one = next(u["id"] for u in users if u.get("email") == "demo1@example.com" or u.get("displayName") == "Demo One")
    for c in get(url, "/api/conversations", token)["conversations"]:
        if c["type"] != "group" and one in c["members"]:
            return c["id"]
    raise SystemExit("no chat of Demo Two with Demo One")


def cpu_ms(pid):
    """(main thread, whole process) processor time in ms."""
    with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
        main = int(f.read().split()[0]) / 1e6
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    whole = (int(fields[11]) + int(fields[12])) * 1000 / ticks
    return main, whole


def under_counter(argv, tag):
    """`argv` as run: under callgrind in instruction mode, counting off until switched on."""
    if not instr:
        return argv
    return ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--separate-threads=yes",
            f"--callgrind-out-file={instr_dir}/{tag}.%p", *argv]


def instr_control(pid, *args):
    subprocess.run(["callgrind_control", *args, str(pid)], check=True, stdout=subprocess.DEVNULL)


def main_thread_instr(tag, pid, dump):
    """The main thread's instructions in one dump of a program under callgrind."""
    with open(f"{instr_dir}/{tag}.{pid}.{dump}-01") as f:
        for line in f:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    raise SystemExit(f"no totals in the dump {tag}.{pid}.{dump}-01")


def settle(pid, limit=30):
    """Waits until the program spends under 2% of a core for a second."""
    end = time.monotonic() + limit
    last = cpu_ms(pid)[1]
    while time.monotonic() < end:
        time.sleep(1)
        now = cpu_ms(pid)[1]
        if now - last < 20:
            return
        last = now


def mark_window_manager():
    """Sets _NET_SUPPORTING_WM_CHECK on the root and on a window of its own that outlives this
    connection (the display runs with -noreset), the way a window manager announces itself."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 4 + [ctypes.c_uint] + [ctypes.c_ulong] * 2
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x.XSetCloseDownMode.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(None)
    if not d:
        raise SystemExit("no X display to mark")
    root = x.XDefaultRootWindow(d)
    check = x.XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0)
    atom = x.XInternAtom(d, b"_NET_SUPPORTING_WM_CHECK", 0)
    value = ctypes.c_ulong(check)
    xa_window, prop_mode_replace, retain_permanent = 33, 0, 1
    for w in (check, root):
        x.XChangeProperty(d, w, atom, xa_window, 32, prop_mode_replace, ctypes.byref(value), 1)
    x.XSetCloseDownMode(d, retain_permanent)
    x.XCloseDisplay(d)


def seed(env, n):
    """Signs Demo One in through the program's own session code, storing the list's snapshot."""
    seed_env = {k: v for k, v in env.items() if k != "VANTREL_STARTUP_MARKS"}
    out = subprocess.run([sb.seed, "demo1@example.com", "vantrel-demo", str(n)], env=seed_env,
                         capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise SystemExit("seeding failed: " + out.stderr.strip())


def start_to_home(env, err=subprocess.DEVNULL, counted=True):
    """`vantrel` started on the bench's cores, once it printed its home mark: (process, reader)."""
    argv = under_counter([sb.vantrel], "vantrel") if counted else [sb.vantrel]
    proc = subprocess.Popen(["taskset", "-c", cpus, *argv], env=env,
                            stdout=subprocess.PIPE, stderr=err, text=True)
    reached = threading.Event()

    def drain():  # the program keeps writing; a full pipe would stall it
        for line in proc.stdout:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "startup-mark" and parts[1] == "home":
                reached.set()

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    limit = 900 if instr else 60
    if not reached.wait(limit):
        sb.stop_program(proc, reader)
        raise SystemExit(f"vantrel never reached home within {limit} s")
    return proc, reader


def first_start(env):
    """A first start in the home, left to run until its one-time work is done (the desktop
    launcher is written a few seconds after home, once per home): the measured runs are later
    starts, as nearly every start in use is, and that work never falls into their idle phase."""
    proc, reader = start_to_home(env, counted=False)
    try:
        time.sleep(6)
        settle(proc.pid)
    finally:
        sb.stop_program(proc, reader)


def phases(pid, deliver, before_busy=None, tag=None):
    """An idle phase as long as the messages, then `count` messages `gap` apart, `deliver(i)`
    handing over each: (idle, busy), each (main thread, whole process) processor time in ms, or in
    instruction mode the main thread's instructions (the program's `tag` names its dumps).
    `before_busy` runs between the two, its own time in neither."""
    if instr:
        instr_control(pid, "-i", "on")
    a = cpu_ms(pid)
    time.sleep(count * gap)
    b = cpu_ms(pid)
    if instr:
        instr_control(pid, "-d")
    if before_busy:
        before_busy()
        b = cpu_ms(pid)
    for i in range(count):
        deliver(i)
        time.sleep(gap)
    c = cpu_ms(pid)
    if instr:
        instr_control(pid, "-d")
        return [main_thread_instr(tag, pid, 1)] * 2, [main_thread_instr(tag, pid, 2)] * 2
    return [b[k] - a[k] for k in range(2)], [c[k] - b[k] for k in range(2)]


def one_run(env, url, chat, n):
    err = open(os.environ["APP_MESSAGE_STDERR"], "a") if os.environ.get("APP_MESSAGE_STDERR") else subprocess.DEVNULL
    proc, reader = start_to_home(env, err)
    home_at = time.monotonic()
    try:
        settle(proc.pid)
        # A message in the program's first seconds after home shows no notification (its grace
        # after start): the warm-up comes after it, or the first counted message would be the
        # first to reach the notification server and pay that road's first run.
        time.sleep(max(0.0, home_at + NOTIFY_GRACE - time.monotonic()))
        for i in range(warm):
            send(url, chat, f"app message {n} warm {i}")
            time.sleep(gap)
        settle(proc.pid)
        # APP_MESSAGE_PERF=FILE: a perf profile of the message phase (every thread) into FILE.
        profiler = None

        def start_profiler():
            nonlocal profiler
            events = os.environ.get("APP_MESSAGE_PERF_EVENTS")
            calls = os.environ.get("APP_MESSAGE_PERF_CALLS")
            what = (["-e", events] + (["--call-graph", calls] if calls else []) if events else
                    ["-e", "cpu-clock", "-F", "4000", "--call-graph", calls or "fp"])
            profiler = subprocess.Popen(["perf", "record", "-q", *what, "-p", str(proc.pid),
                                         "-o", f"{os.environ['APP_MESSAGE_PERF']}-{n}"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)

        idle, busy = phases(proc.pid, lambda i: send(url, chat, f"app message {n} {i}"),
                            start_profiler if os.environ.get("APP_MESSAGE_PERF") else None, "vantrel")
        if profiler:
            profiler.send_signal(signal.SIGINT)
            profiler.wait()
        if instr:
            return {"conversations": n, "warm": warm, "main_instr": (busy[0] - idle[0]) / count,
                    "idle_main_instr": idle[0]}
        return {"conversations": n, "warm": warm, "main_ms": (busy[0] - idle[0]) / count, "all_ms": (busy[1] - idle[1]) / count,
                "idle_main_ms": idle[0], "idle_all_ms": idle[1]}
    finally:
        sb.stop_program(proc, reader)


def anchor_run(env):
    """The same phases for the anchor: a bare GTK window that paints each line written to it as a
    badge-sized count in its corner, going up by one per message with the same gap."""
    proc = subprocess.Popen(["taskset", "-c", cpus, *under_counter([sb.bare, "--lines"], "bare")], env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        for line in proc.stdout:
            if line.startswith("startup-mark first-frame"):
                break
        else:
            raise SystemExit("the bare window never drew")
        threading.Thread(target=lambda: [None for _ in proc.stdout], daemon=True).start()
        settle(proc.pid)

        def show(text):
            proc.stdin.write(text + "\n")
            proc.stdin.flush()

        for i in range(warm):
            show(str(i + 1))
            time.sleep(gap)
        settle(proc.pid)
        idle, busy = phases(proc.pid, lambda i: show(str(warm + i + 1)), tag="bare")
        return (busy[0] - idle[0]) / count, (busy[1] - idle[1]) / count
    finally:
        proc.stdin.close()
        sb.stop_program(proc)


def start_notification_server():
    """The session's notification server, as a desktop has one: (process) once it owns its name."""
    path = os.environ.get("APP_MESSAGE_NOTIFY_DAEMON", os.path.join(sb.build, "bench", "bench_notification_daemon"))
    proc = subprocess.Popen([path], stdout=subprocess.PIPE, text=True)
    if proc.stdout.readline().strip() != "ready":
        proc.kill()
        raise SystemExit("the notification server did not start")
    return proc


def main():
    global instr_dir
    n = size
    if instr:
        instr_dir = os.environ.get("APP_MESSAGE_INSTR_KEEP") or sb.tempfile.mkdtemp(prefix="app-message-instr-")
        os.makedirs(instr_dir, exist_ok=True)
    home, env = sb.fresh_home()
    server = None
    notifications = None
    try:
        sb.start_keyring(env)
        if os.environ.get("APP_MESSAGE_NOTIFY_SERVER") != "0":
            notifications = start_notification_server()
        server, url = sb.start_devserver(env, n)
        env["VANTREL_SERVER_URL"] = url
        chat = demo_chat(url)
        seed(env, n)
        if os.environ.get("APP_MESSAGE_BARE_X") != "1":
            mark_window_manager()
        # The first GTK program on the display, and warm caches.
        sb.run_once([sb.bare], env, "first-frame")
        first_start(env)
        for _ in range(runs):
            row = one_run(env, url, chat, n)
            # The anchor right after, on the same display and cores (APP_MESSAGE_ANCHOR=0: none).
            if os.environ.get("APP_MESSAGE_ANCHOR") != "0":
                main_cost, all_cost = anchor_run(env)
                if instr:
                    row["anchor_main_instr"] = main_cost
                else:
                    row["anchor_main_ms"], row["anchor_all_ms"] = main_cost, all_cost
            print(json.dumps(row), flush=True)
    finally:
        if server:
            server.send_signal(signal.SIGTERM)
            server.wait()
        if notifications:
            notifications.send_signal(signal.SIGTERM)
            notifications.wait()
        sb.shutil.rmtree(home, ignore_errors=True)
        if instr and not os.environ.get("APP_MESSAGE_INSTR_KEEP"):
            sb.shutil.rmtree(instr_dir, ignore_errors=True)


main()
