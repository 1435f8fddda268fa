"""Measures Penwick side by side with the machine's limits and its peers, and
prints one table. bench/run builds the benchmark program and starts this.

Each figure is the median of several runs, shown with its min and max. The runs
of the subjects alternate: one round runs every job once, then the next round.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import datasets

CLK_TCK = os.sysconf("SC_CLK_TCK")
PEERS = ["featherpad", "kwrite", "mousepad", "l3afpad"]
PROSE = ["prose-1mb-crlf.txt", "prose-10mb-crlf.txt", "prose-100mb-crlf.txt"]
ALL_SETS = list(datasets.DATASETS)
# Saved and counted: every set but the hex digits, which are there to be opened.
EDITED_SETS = [name for name in ALL_SETS if not name.startswith("hex")]
# Opened through the real window under Xvfb, Penwick and the peers alike.
OPEN_X = PROSE + ["line-10mb.txt", "hex-10mb.txt"]


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def megabytes(pid, field):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def cpu_ticks(pid):
    """User and system time of a process, all its threads, in clock ticks."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


class Failed(Exception):
    pass


class TooSlow(Exception):
    """A run that passed its time limit: the figure is only known to be above it."""

    def __init__(self, seconds, what=""):
        super().__init__(f"{what + ' ' if what else ''}not done after {seconds:g} s")
        self.seconds = seconds
        self.what = what   # the step that passed the limit, when not the timed one


# ----------------------------------------------------------------------------
# The machine's limits

def timed(*commands, before=None):
    """Seconds for running the commands one after the other."""
    if before:
        subprocess.run(before, check=True)
    start = time.monotonic()
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return {"seconds": time.monotonic() - start}


def limit_read(path, scratch):
    return timed(["cat", path])


def limit_wc(path, scratch):
    return timed(["wc", "-w", path])


# Before a timed write, what earlier runs left unwritten in the scratch folder's file
# system goes to the disk, so that it is not timed with it.
def flush_before(scratch):
    return ["sync", "--file-system", scratch]


def limit_cp(path, scratch):
    target = os.path.join(scratch, "copy.txt")
    try:
        return timed(["cp", path, target], before=flush_before(scratch))
    finally:
        os.remove(target)


def limit_cp_sync(path, scratch):
    """The copy and its own bytes on the disk: `sync FILE`, as a save that makes
    sure of its file does, not a sync of every file system."""
    target = os.path.join(scratch, "copy.txt")
    try:
        return timed(["cp", path, target], ["sync", target], before=flush_before(scratch))
    finally:
        os.remove(target)


# ----------------------------------------------------------------------------
# Penwick, through the benchmark program (offscreen)

class Penwick:
    # A scenario still running after this long is stopped and not run again.
    TIMEOUT = 120

    def __init__(self, program, binary, scratch, bus_address):
        self.program = program
        self.binary = binary
        self.scratch = scratch
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        self.env.update({
            # The private session bus, never the desktop's.
            "DBUS_SESSION_BUS_ADDRESS": bus_address or "disabled:",
            "QT_QPA_PLATFORM": "offscreen",
            "XDG_CONFIG_HOME": os.path.join(scratch, "penwick-config"),
            "XDG_RUNTIME_DIR": os.path.join(scratch, "penwick-runtime"),
            "LANG": "C.UTF-8",
        })
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)

    def run(self, *args):
        env = dict(self.env)
        env["PENWICK_BENCH_SPAWNED_NS"] = str(time.monotonic_ns())
        try:
            result = subprocess.run([self.program, *args], env=env, capture_output=True, text=True,
                                    timeout=self.TIMEOUT)
        except subprocess.TimeoutExpired:
            raise TooSlow(self.TIMEOUT) from None
        if result.returncode != 0:
            message = [line for line in result.stderr.splitlines() if "penwick-bench:" in line]
            raise Failed(message[-1].split(": ", 1)[1] if message else f"exit {result.returncode}")
        return json.loads(result.stdout.strip().splitlines()[-1])

    def startup(self, scratch):
        return self.run("startup")

    def bare_startup(self, scratch):
        return self.run("bare-startup")

    def open(self, path, scratch):
        return self.run("open", path)

    def open_in_a_row(self, paths, scratch):
        return self.run("open-in-a-row", *paths)

    def save(self, path, scratch):
        target = os.path.join(scratch, "saved.txt")
        subprocess.run(flush_before(scratch), check=True)
        try:
            figures = self.run("save", path, target)
            # The unchanged text comes back as it was read, or with one more line end.
            if os.path.getsize(target) not in (os.path.getsize(path), os.path.getsize(path) + 2):
                raise Failed(f"the saved file has {os.path.getsize(target)} bytes")
            return figures
        finally:
            if os.path.exists(target):
                os.remove(target)

    def wordcount(self, path, scratch):
        return self.run("wordcount", path)

    def type_end(self, path, scratch):
        return self.run("type-end", path)

    def type_middle(self, path, scratch):
        return self.run("type-middle", path)

    def select_all(self, path, scratch):
        return self.run("selectall", path)

    def ctrl_end(self, path, scratch):
        return self.run("ctrl-end", path)

    def resize(self, path, scratch):
        return self.run("resize", path)


# ----------------------------------------------------------------------------
# Programs under Xvfb: the peers, and Penwick itself for a like-for-like start-up

def private_bus_config(scratch):
    """A session bus configuration that starts only the accessibility bus, which the
    toolkits of every program measured ask for, as a desktop has it. The machine's
    other services (a settings portal, a desktop's daemons) are left out: whether one is
    installed must not change what is measured."""
    services = os.path.join(scratch, "bus-services")
    os.makedirs(services, exist_ok=True)
    accessibility = "/usr/share/dbus-1/services/org.a11y.Bus.service"
    if os.path.exists(accessibility):
        shutil.copy(accessibility, services)
    path = os.path.join(scratch, "session-bus.conf")
    with open(path, "w", encoding="utf-8") as config:
        config.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_incoming_unix_fds">250000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_outgoing_unix_fds">250000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="pending_fd_timeout">150000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_incomplete_connections">10000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_pending_service_starts">10000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
""")
    return path


class XSession:
    """A private X server and session bus; starts programs on them, drives them with
    real key events (XTest) and tells when they are shown and idle."""

    QUIET = 0.5   # seconds without CPU use that count as idle
    # A program still busy after this long is stopped and not run again on that
    # file: it is far behind the best, and waiting for it would take the run's time.
    TIMEOUT = 30

    def __init__(self, scratch):
        from Xlib import X, XK, display as xdisplay
        from Xlib.ext import xtest
        self.X, self.XK, self.xtest = X, XK, xtest
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-dpi", "96",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.display_name = ":" + numbers.readline().strip()
        # The session bus starts services on demand: they inherit its environment, so
        # it has to know the display.
        read_end, write_end = os.pipe()
        self.bus = subprocess.Popen(
            ["dbus-daemon", f"--config-file={private_bus_config(scratch)}", "--nofork", "--nopidfile",
             f"--print-address={write_end}"],
            pass_fds=(write_end,), env=dict(os.environ, DISPLAY=self.display_name),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as address:
            self.bus_address = address.readline().strip()
        self.x = xdisplay.Display(self.display_name)
        self.root = self.x.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()
        self.scratch = scratch

    def close(self):
        self.x.close()
        for process in (self.bus, self.server):
            process.terminate()
            process.wait()

    def _mapped(self):
        """The top-level windows mapped since the last call."""
        mapped = []
        while self.x.pending_events():
            event = self.x.next_event()
            if event.type == self.X.MapNotify and not event.override:
                mapped.append(event.window)
        return mapped

    def title(self, window):
        net_name = self.x.intern_atom("_NET_WM_NAME")
        utf8 = self.x.intern_atom("UTF8_STRING")
        try:
            prop = window.get_full_property(net_name, utf8)
            if prop and prop.value:
                value = prop.value
                return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
            name = window.get_wm_name()
            return name.decode("latin-1") if isinstance(name, bytes) else (name or "")
        except Exception:
            return ""

    def keys(self, *combinations):
        """Presses and releases each key combination, such as "ctrl+End" or "x"."""
        for combination in combinations:
            codes = [self.x.keysym_to_keycode(self.XK.string_to_keysym(
                {"ctrl": "Control_L", "shift": "Shift_L"}.get(name, name)))
                for name in combination.split("+")]
            for code in codes:
                self.xtest.fake_input(self.x, self.X.KeyPress, code)
            for code in reversed(codes):
                self.xtest.fake_input(self.x, self.X.KeyRelease, code)
        self.x.sync()

    def focus(self, window):
        # There is no window manager: the session gives the focus itself.
        window.set_input_focus(self.X.RevertToParent, self.X.CurrentTime)
        self.x.sync()

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "2", text],
                       env=dict(os.environ, DISPLAY=self.display_name), check=True)

    def _wait(self, process, start, until=None):
        """Waits until the process is idle and `until()` holds (when given); returns
        the moment it went idle. A window mapped meanwhile is kept in self.windows."""
        samples = []   # (time, cpu ticks) from the moment `until` holds
        while True:
            now = time.monotonic()
            if process.poll() is not None:
                raise Failed(f"exited with {process.returncode}")
            if now - start > self.TIMEOUT:
                raise TooSlow(self.TIMEOUT)
            self.windows += self._mapped()
            if samples or until is None or until():
                samples.append((now, cpu_ticks(process.pid)))
                # The first moment after which the process used at most one tick
                # in the quiet period is when it went idle.
                first_time, first_ticks = samples[0]
                if now - first_time >= self.QUIET:
                    if samples[-1][1] - first_ticks <= 1:
                        return first_time
                    samples.pop(0)
            time.sleep(0.01)

    def measure(self, command, action=None):
        """Starts `command` and waits until its window is shown and it is idle. With no
        `action`: the seconds that took, and its memory then. With one: runs
        `action(session, process, window)` on the idle program, which returns the
        figures of what it timed; the memory is added to them."""
        home = tempfile.mkdtemp(prefix="home-", dir=self.scratch)
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display_name, "HOME": home, "LANG": "C.UTF-8",
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "QT_QPA_PLATFORM": "xcb",
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_STATE_HOME": os.path.join(home, "state"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        })
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self._mapped()
        self.windows = []
        start = time.monotonic()
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            try:
                idle = self._wait(process, start, until=lambda: bool(self.windows))
            except TooSlow as slow:
                raise TooSlow(slow.seconds, "starting" if action else "") from None
            figures = {"seconds": idle - start} if action is None else \
                action(self, process, self.windows[0])
            figures.update({
                "rss_mb": megabytes(process.pid, "VmRSS"),
                "hwm_mb": megabytes(process.pid, "VmHWM"),
            })
            return figures
        finally:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            shutil.rmtree(home, ignore_errors=True)

    def timed(self, process, act, until=None):
        """Seconds from `act()` until the program is idle again (and `until()` holds)."""
        start = time.monotonic()
        act()
        return self._wait(process, start, until) - start


# What is done to a program already shown and idle under Xvfb, and timed.

def open_through_dialog(path):
    """Penwick's File > Open: Ctrl+O, the path typed in the dialog (not timed), then
    Return, timed until the caption names the file and the program is idle."""
    def action(session, process, window):
        session.focus(window)
        session.windows = []
        session.timed(process, lambda: session.keys("ctrl+o"), until=lambda: bool(session.windows))
        dialog = session.windows[-1]
        session.focus(dialog)
        session.type_text(path)
        session.timed(process, lambda: None)
        seconds = session.timed(process, lambda: session.keys("Return"),
                                until=lambda: session.title(window) == f"Penwick - {path}")
        return {"seconds": seconds}
    return action


def exported_size(path):
    """The bytes another program reads of the file's text: one LF a line break, the
    file's final line end (kept with its format, not in the text) left out."""
    with open(path, "rb") as f:
        text = f.read().replace(b"\r\n", b"\n").replace(b"\r", b"\n")
    return len(text) - 1 if text.endswith(b"\n") else len(text)


def read_clipboard(display, expected):
    """Seconds for `xclip -o` to read the clipboard whole (its bytes counted, not kept)."""
    start = time.monotonic()
    reader = subprocess.Popen(["xclip", "-o", "-selection", "clipboard"], env=dict(os.environ, DISPLAY=display),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    received = 0
    while chunk := reader.stdout.read(1 << 20):
        received += len(chunk)
    reader.wait()
    seconds = time.monotonic() - start
    if reader.returncode != 0 or received != expected:
        raise Failed(f"xclip -o read {received} bytes of {expected}")
    return seconds


def clipboard_export(path):
    """Penwick's File > Open (not timed, as in [a]), Ctrl+A and Ctrl+C, then another
    program reads the clipboard: `xclip -o`, timed until it has every byte. The peak
    resident memory is Penwick's during the export alone (its peak is reset first)."""
    open_file = open_through_dialog(path)
    expected = exported_size(path)

    def action(session, process, window):
        open_file(session, process, window)
        session.focus(window)
        session.timed(process, lambda: session.keys("ctrl+a"))
        session.timed(process, lambda: session.keys("ctrl+c"))
        before = megabytes(process.pid, "VmRSS")
        with open(f"/proc/{process.pid}/clear_refs", "w") as refs:
            refs.write("5")  # VmHWM starts again from what is resident now
        seconds = read_clipboard(session.display_name, expected)
        return {"seconds": seconds, "export_hwm_mb": megabytes(process.pid, "VmHWM"), "before_mb": before}
    return action


def limit_clipboard(session, path):
    """The machine's limit: the file served by `xclip -i`, read by `xclip -o`."""
    env = dict(os.environ, DISPLAY=session.display_name)
    # -quiet keeps it in the foreground, ours to stop.
    server = subprocess.Popen(["xclip", "-quiet", "-i", "-selection", "clipboard", path], env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # It serves the file once it has read it and owns the selection.
        deadline = time.monotonic() + 60
        while b"UTF8_STRING" not in subprocess.run(
                ["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], env=env,
                capture_output=True, timeout=30).stdout:
            if time.monotonic() > deadline:
                raise Failed("xclip -i did not take the clipboard")
            time.sleep(0.05)
        return {"seconds": read_clipboard(session.display_name, os.path.getsize(path))}
    finally:
        server.terminate()
        server.wait()


def keys_timed(*before, timed_key, check_edit=False):
    """Keys pressed first without timing, then `timed_key` timed until idle. With
    `check_edit`, also tells whether the key changed the document: a program that
    marks a changed document in its caption and did not is taken as read-only."""
    def action(session, process, window):
        session.focus(window)
        for key in before:
            session.timed(process, lambda key=key: session.keys(key))
        caption = session.title(window)
        seconds = session.timed(process, lambda: session.keys(timed_key))
        figures = {"seconds": seconds}
        if check_edit:
            figures["edited"] = 1 if session.title(window) != caption else 0
        return figures
    return action


def resize_timed(session, process, window):
    """The window made 10 % narrower, timed until the program is idle again."""
    geometry = window.get_geometry()
    session.focus(window)

    def act():
        window.configure(width=geometry.width * 9 // 10, height=geometry.height)
        session.x.sync()
    return {"seconds": session.timed(process, act)}


# ----------------------------------------------------------------------------
# Jobs, rounds and the table

class Job:
    def __init__(self, key, subject, run):
        self.key = key          # (figure group, data set or "")
        self.subject = subject  # "penwick", "limit:...", a peer's name
        self.run = run
        self.results = []
        self.wall = []          # seconds each run took, set-up included
        self.error = None
        self.too_slow = None    # the time limit a run passed
        self.too_slow_what = ""  # the step that passed it, when not the timed one


def median_cell(values, digits):
    if not values:
        return "–"
    fmt = f"{{:.{digits}f}}"
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))}–{fmt.format(max(values))})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the benchmark program")
    parser.add_argument("--penwick", required=True, help="the penwick executable")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--data", help="folder for the data sets (kept); default: a temporary one")
    parser.add_argument("--only", help="run only the jobs whose name matches this pattern")
    parser.add_argument("--no-peers", action="store_true")
    parser.add_argument("--out", help="also write the table to this file")
    args = parser.parse_args()

    began = time.monotonic()
    scratch = tempfile.mkdtemp(prefix="penwick-bench-")
    try:
        measure(args, scratch, began)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def measure(args, scratch, began):
    data = args.data or os.path.join(scratch, "data")
    os.makedirs(data, exist_ok=True)
    log(f"making the data sets in {data}")
    paths = {name: os.path.abspath(path) for name, path in datasets.make(data).items()}

    peers = [] if args.no_peers else [p for p in PEERS if shutil.which(p)]
    xsession = XSession(scratch) if peers or shutil.which("Xvfb") else None
    penwick = Penwick(args.program, args.penwick, scratch, xsession.bus_address if xsession else None)

    jobs = []

    def add(group, dataset, subject, run):
        jobs.append(Job((group, dataset), subject, run))

    def add_x(group, dataset, command, action=None):
        """A job of Penwick (its real binary) or a peer under Xvfb."""
        subject = "penwick" if command[0] == args.penwick else command[0]
        add(group, dataset, subject, lambda s: xsession.measure(command, action))

    add("startup", "", "penwick", penwick.startup)
    add("startup", "", "limit:bare Qt window", penwick.bare_startup)
    if xsession:
        add_x("startup-x", "", [args.penwick])
        for peer in peers:
            add_x("startup-x", "", [peer])
    for name in ALL_SETS:
        path = paths[name]
        add("open", name, "limit:cat", lambda s, path=path: limit_read(path, s))
        add("open", name, "penwick", lambda s, path=path: penwick.open(path, s))
    # Made when the job first runs: most runs leave it out.
    add("open-in-a-row", "", "penwick",
        lambda s: penwick.open_in_a_row(datasets.make_series(data), s))
    add_encoded_opens(add, data, penwick, args.only)
    if xsession:
        for name in OPEN_X:
            path = paths[name]
            add_x("open-x", name, [args.penwick], open_through_dialog(path))
            for peer in peers:
                add_x("open-x", name, [peer, path])
    for name in EDITED_SETS:
        path = paths[name]
        add("save", name, "limit:cp", lambda s, path=path: limit_cp(path, s))
        add("save", name, "limit:cp+sync", lambda s, path=path: limit_cp_sync(path, s))
        add("save", name, "penwick", lambda s, path=path: penwick.save(path, s))
    for name in EDITED_SETS:
        path = paths[name]
        add("wordcount", name, "limit:wc -w", lambda s, path=path: limit_wc(path, s))
        add("wordcount", name, "penwick", lambda s, path=path: penwick.wordcount(path, s))
    for name in ("prose-10mb-crlf.txt", "line-10mb.txt"):
        add("type-end", name, "penwick", lambda s, path=paths[name]: penwick.type_end(path, s))
        for peer in peers:
            add_x("type-end", name, [peer, paths[name]], keys_timed("ctrl+End", timed_key="x", check_edit=True))
    add("type-middle", "line-10mb.txt", "penwick",
        lambda s: penwick.type_middle(paths["line-10mb.txt"], s))
    add("ctrl-end", "line-10mb.txt", "penwick", lambda s: penwick.ctrl_end(paths["line-10mb.txt"], s))
    for peer in peers:
        add_x("ctrl-end", "line-10mb.txt", [peer, paths["line-10mb.txt"]], keys_timed(timed_key="ctrl+End"))
    if xsession and shutil.which("xclip"):
        path = paths["prose-100mb-crlf.txt"]
        add("clipboard-x", "prose-100mb-crlf.txt", "limit:xclip -i", lambda s: limit_clipboard(xsession, path))
        add_x("clipboard-x", "prose-100mb-crlf.txt", [args.penwick], clipboard_export(path))
    add("selectall", "prose-100mb-crlf.txt", "penwick",
        lambda s: penwick.select_all(paths["prose-100mb-crlf.txt"], s))
    add("resize", "prose-100mb-crlf.txt", "penwick", lambda s: penwick.resize(paths["prose-100mb-crlf.txt"], s))
    for peer in peers:
        add_x("resize", "prose-100mb-crlf.txt", [peer, paths["prose-100mb-crlf.txt"]], resize_timed)

    if args.only:
        pattern = re.compile(args.only)
        jobs = [j for j in jobs if pattern.search(f"{j.key[0]} {j.key[1]} {j.subject}")]

    try:
        for round_number in range(1, args.runs + 1):
            log(f"round {round_number} of {args.runs} ({time.monotonic() - began:.0f} s so far)")
            for job in jobs:
                if job.error or job.too_slow:
                    continue
                job_began = time.monotonic()
                try:
                    job.results.append(job.run(scratch))
                    job.wall.append(time.monotonic() - job_began)
                except TooSlow as slow:
                    job.too_slow = slow.seconds
                    job.too_slow_what = slow.what
                    log(f"  {job.key[0]} {job.key[1]} {job.subject}: {slow}, not run again")
                except (Failed, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
                    job.error = str(error)
                    log(f"  {job.key[0]} {job.key[1]} {job.subject}: {job.error}")
    finally:
        if xsession:
            xsession.close()

    table = render(jobs, peers, args.runs, time.monotonic() - began)
    print(table)
    if args.out:
        with open(args.out, "w") as out:
            out.write(table + "\n")
    raw = os.path.join(data if args.data else tempfile.gettempdir(), "penwick-bench-runs.json")
    with open(raw, "w") as out:
        json.dump([{"figure": j.key[0], "data": j.key[1], "subject": j.subject,
                    "runs": j.results, "wall_seconds": j.wall, "error": j.error,
                    "too_slow": j.too_slow} for j in jobs], out, indent=1)
    log(f"every run's figures: {raw}")


# Rows of the table: (figure group, label, the figure taken from each run, digits,
# the limit it is compared with, target as (bound on the figure, bound on its ratio
# to the limit), the data sets it is shown for (None: all)).
HUNDRED = ("prose-100mb-crlf.txt", "prose-100mb-lf.txt")
ROWS = [
    ("startup", "start-up to first paint, offscreen (s)", "seconds", 3, "bare Qt window", (0.08, None), None),
    ("startup", "resident at first paint (MB)", "rss_mb", 1, "bare Qt window", (35, None), None),
    ("startup-x", "start-up, Xvfb: window shown and idle (s)", "seconds", 3, None, None, None),
    ("startup-x", "start-up, Xvfb: resident when idle (MB)", "rss_mb", 1, None, None, None),
    ("open", "open {data} (s)", "seconds", 3, "cat", None, None),
    ("open", "open {data}: peak resident (MB)", "hwm_mb", 0, None, None, None),
    ("open-in-a-row", "eight different prose files of 60 MB opened in a row in one window: resident at the "
     "end (MB)", "rss_mb", 0, None, (420, None), None),
    ("open-in-a-row", "eight different prose files of 60 MB opened in a row: each open, on average (s)",
     "seconds_each", 3, None, None, None),
    ("open-x", "open {data}, Xvfb: to text shown and idle (s) [a]", "seconds", 3, None, None, None),
    ("open-x", "open {data}, Xvfb: peak resident (MB)", "hwm_mb", 0, None, None, None),
    ("save", "save {data} (s)", "seconds", 3, "cp+sync", None, None),
    ("save", "save {data}, against plain cp (s)", "seconds", 3, "cp", None, HUNDRED),
    ("save", "save {data}: peak resident during the save (MB)", "hwm_mb", 0, None, None, None),
    ("save", "save {data}: resident added by the save (MB)", "added_mb", 0, None, None, None),
    ("wordcount", "word count {data}: text area's text, then the count (s)", "seconds", 3, "wc -w", None, None),
    ("wordcount", "word count {data}: the count alone (ms)", "count_seconds", 1, "wc -w", None, None),
    ("type-end", "one key at the end of {data} (ms) [b]", "seconds", 2, None, None, None),
    ("type-middle", "one key in the middle of {data} (ms)", "seconds", 1, None, (0.016, None), None),
    ("ctrl-end", "Ctrl+End in {data} (ms) [b]", "seconds", 1, None, None, None),
    ("selectall", "Select All in {data} (s)", "seconds", 3, None, None, None),
    ("clipboard-x", "copy {data} to another program, Xvfb: xclip -o reads it whole (s) [c]", "seconds", 3,
     "xclip -i", None, None),
    ("clipboard-x", "copy {data} to another program, Xvfb: resident before the export (MB)", "before_mb", 0,
     None, None, None),
    ("clipboard-x", "copy {data} to another program, Xvfb: peak resident during the export (MB)",
     "export_hwm_mb", 0, None, None, None),
    ("resize", "window 10 % narrower with {data} open, to the next paint (s) [b]", "seconds", 3,
     None, None, None),
]

# Rows whose peer figures are timed from an event until the peer is idle again.
TIMED_TO_IDLE = {"type-end", "ctrl-end", "resize"}

FOOTNOTES = [
    "[a] Penwick: its real binary under Xvfb, File > Open driven by real keys (Ctrl+O, the path "
    "typed into the dialog, Return), timed from Return until the caption names the file and the "
    "process is idle. Peers: started with the file on the command line, timed from their start "
    "to the window shown and the process idle, so their start-up (row \"start-up, Xvfb\") is "
    "included in their figure.",
    "[b] Penwick: offscreen, from the event to the text area's next paint. Peers: under Xvfb with "
    "the file opened first (not timed), from the real key (or the window's new size) until the "
    "process is idle again, which is known to a clock tick (10 ms). \"read-only\": the "
    "peer marks a changed document in its caption after a key in prose, but not here: it "
    "refuses to edit the long line.",
    "[c] Penwick: its real binary under Xvfb, the file opened through File > Open, Ctrl+A and "
    "Ctrl+C; timed from the start of `xclip -o -selection clipboard` until it has read every byte "
    "(one LF a line break). Limit: the file served by `xclip -i` instead.",
]


TARGETS = {
    ("open", "seconds", "prose-10mb-crlf.txt"): (0.04, None),
    ("open", "seconds", "prose-100mb-crlf.txt"): (0.04, None),
    ("open", "hwm_mb", "prose-100mb-crlf.txt"): (170, None),
    ("open", "seconds", "prose-100mb-lf.txt"): (0.04, None),
    ("open", "hwm_mb", "prose-100mb-lf.txt"): (170, None),
    ("open", "seconds", "line-10mb.txt"): (0.05, None),
    ("open", "hwm_mb", "line-10mb.txt"): (50, None),
    ("open-x", "seconds", "prose-10mb-crlf.txt"): (0.04, None),
    ("open-x", "seconds", "prose-100mb-crlf.txt"): (0.3, None),
    ("open-x", "hwm_mb", "prose-100mb-crlf.txt"): (170, None),
    ("open-x", "seconds", "line-10mb.txt"): (0.05, None),
    ("open-x", "hwm_mb", "line-10mb.txt"): (50, None),
    ("type-end", "seconds", "prose-10mb-crlf.txt"): (0.001, None),
    ("ctrl-end", "seconds", "line-10mb.txt"): (0.016, None),
    ("resize", "seconds", "prose-100mb-crlf.txt"): (0.016, None),
    ("wordcount", "seconds", "prose-100mb-crlf.txt"): (0.05, None),
    ("wordcount", "seconds", "prose-100mb-lf.txt"): (0.05, None),
    ("save", "seconds", "prose-100mb-crlf.txt"): (None, 1.3),
    ("save", "seconds", "prose-100mb-lf.txt"): (None, 1.3),
}


def add_encoded_opens(add, folder, penwick, only):
    """Opens of the large and the encoded sets, beside `cat`, with their targets: UTF-8
    within 3x the read, UTF-16 and the code pages within 5x, and the peak resident
    within the stored text's size x 1.1 + 40 MB. Made only when a job of theirs runs."""
    pattern = re.compile(only) if only else None
    wanted = [name for name in datasets.ENCODED_SETS
              if not pattern or pattern.search(f"open {name} penwick") or pattern.search(f"open {name} limit:cat")]
    if not wanted:
        return
    log(f"making the encoded data sets in {folder}")
    for name, path in datasets.make_encoded(folder, wanted).items():
        path = os.path.abspath(path)
        add("open", name, "limit:cat", lambda s, path=path: limit_read(path, s))
        add("open", name, "penwick", lambda s, path=path: penwick.open(path, s))
        encoding = datasets.ENCODED_SETS[name][2]
        TARGETS[("open", "seconds", name)] = (None, 3 if encoding == "utf-8" else 5)
        stored_mb = datasets.stored_bytes(path) / (1 << 20)
        TARGETS[("open", "hwm_mb", name)] = (round(stored_mb * 1.1 + 40), None)


def description(dataset):
    if not dataset:
        return ""
    if dataset in datasets.DATASETS:
        return datasets.DATASETS[dataset][0]
    return datasets.ENCODED_SETS[dataset][0]


def render(jobs, peers, runs, elapsed):
    by_key = {}
    for job in jobs:
        by_key.setdefault(job.key, {})[job.subject] = job
    header = ["figure", "Penwick", "limit", "Penwick ÷ limit", *peers, "Penwick ÷ best peer", "target"]
    lines = [
        f"Penwick benchmarks: median (min–max) of {runs} runs; {len(os.sched_getaffinity(0))} CPU(s) "
        f"allowed; finished in {elapsed / 60:.1f} min. Files are in the page cache.",
        "",
        "| " + " | ".join(header) + " |",
        "|" + "---|" * len(header),
    ]
    notes = []
    for group, label, figure, digits, limit_name, row_target, shown_for in ROWS:
        for (g, dataset), subjects in by_key.items():
            if g != group or (shown_for and dataset not in shown_for):
                continue
            scale = 1000 if "(ms)" in label else 1

            def values(subject):
                job = subjects.get(subject)
                if not job:
                    return []
                # The limits have one figure, their time.
                taken = "seconds" if subject.startswith("limit:") and figure.endswith("seconds") else figure
                return [r[taken] * scale for r in job.results if r.get(taken) is not None]

            def read_only(subject):
                """The peer marks edits of prose in its caption, and the key here made none."""
                job = subjects.get(subject)
                prose = by_key.get((group, "prose-10mb-crlf.txt"), {}).get(subject)
                if not job or not job.results or not prose or dataset == "prose-10mb-crlf.txt":
                    return False
                marks = [r.get("edited") for r in prose.results]
                return bool(marks) and all(m == 1 for m in marks) and \
                    all(r.get("edited") == 0 for r in job.results)

            def cell(subject):
                job = subjects.get(subject)
                if job and job.error and not job.results:
                    return f"failed: {job.error}"
                if job and job.too_slow and not job.results:
                    step = f"{job.too_slow_what} " if job.too_slow_what else ""
                    return f"{step}> {job.too_slow:g} s (stopped)" if figure == "seconds" or step \
                        else "– (stopped)"
                if read_only(subject):
                    return "read-only"
                # Idle is told from CPU time, which grows in whole clock ticks: a peer
                # that handled the event in less than one is only known to be that fast.
                tick = scale / CLK_TCK
                if subject in peers and group in TIMED_TO_IDLE and values(subject) and \
                        max(values(subject)) < tick:
                    return f"< {tick:g} (one tick)"
                text = median_cell(values(subject), digits)
                if job and job.too_slow:
                    text += f", and one run > {job.too_slow:g}"
                return text

            mine = values("penwick")
            if "penwick" not in subjects:
                continue
            limit_key = f"limit:{limit_name}" if limit_name else None
            limit_values = values(limit_key) if limit_key else []
            peer_medians = {p: statistics.median(values(p)) for p in peers
                            if values(p) and not read_only(p)}
            best_peer = min(peer_medians, key=peer_medians.get) if peer_medians else None
            ratio_limit = (statistics.median(mine) / statistics.median(limit_values)
                           if mine and limit_values else None)
            ratio_peer = (statistics.median(mine) / peer_medians[best_peer]
                          if mine and best_peer else None)
            if ratio_peer is not None and group in TIMED_TO_IDLE and \
                    peer_medians[best_peer] < scale / CLK_TCK:
                ratio_peer = None   # the best peer is faster than can be told

            # The save target is set against cp + sync, not against the plain cp row.
            target = row_target if limit_name == "cp" else TARGETS.get((group, figure, dataset), row_target)
            target_text = ""
            if target and mine:
                bound, ratio_bound = target
                if bound is not None:
                    met = statistics.median(mine) <= bound * scale
                    target_text = f"≤ {bound * scale:g}: {'met' if met else 'missed'}"
                elif ratio_bound is not None and ratio_limit is not None:
                    met = ratio_limit <= ratio_bound
                    target_text = f"≤ {ratio_bound:g}× limit: {'met' if met else 'missed'}"
            name = description(dataset)
            by_menu = {r["by_menu"] for r in subjects["penwick"].results if "by_menu" in r}
            if by_menu:
                name += " (Edit > Select All)" if by_menu == {1} else " (selection set through TextBox)"
            keys = [r["keys"] for r in subjects["penwick"].results if "keys" in r]
            if keys:
                name += f" (median of {min(keys):g}–{max(keys):g} keys a run)" if min(keys) != max(keys) \
                    else f" (median of {keys[0]:g} keys a run)"
            limit_text = f"{limit_name}: {median_cell(limit_values, digits)}" if limit_values else "–"
            lines.append("| " + " | ".join([
                label.format(data=name), cell("penwick"), limit_text,
                f"{ratio_limit:.2f}" if ratio_limit is not None else "–",
                *[cell(p) for p in peers],
                f"{ratio_peer:.2f} ({best_peer})" if ratio_peer is not None else "–",
                target_text,
            ]) + " |")
            if ratio_peer is not None and ratio_peer > 10:
                notes.append(f"- {label.format(data=name)}: {ratio_peer:.0f}× the best peer ({best_peer})")
            if figure == "seconds" and mine and statistics.median(mine) / scale > 1:
                notes.append(f"- {label.format(data=name)}: the window is frozen for "
                             f"{statistics.median(mine) / scale:.1f} s")
    lines += ["", *FOOTNOTES]
    if notes:
        lines += ["", "Slower than 10× the best peer, or freezing the window over 1 s:", *notes]
    return "\n".join(lines)


if __name__ == "__main__":
    main()
