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

    def __init__(self, seconds):
        super().__init__(f"not done after {seconds:g} s")
        self.seconds = seconds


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


def limit_cp(path, scratch):
    target = os.path.join(scratch, "copy.txt")
    try:
        return timed(["cp", path, target], before=["sync"])
    finally:
        os.remove(target)


def limit_cp_sync(path, scratch):
    target = os.path.join(scratch, "copy.txt")
    try:
        return timed(["cp", path, target], ["sync"], before=["sync"])
    finally:
        os.remove(target)


# ----------------------------------------------------------------------------
# Penwick, through the benchmark program (offscreen)

class Penwick:
    def __init__(self, program, binary, scratch):
        self.program = program
        self.binary = binary
        self.scratch = scratch
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        self.env.update({
            "QT_QPA_PLATFORM": "offscreen",
            "XDG_CONFIG_HOME": os.path.join(scratch, "penwick-config"),
            "XDG_RUNTIME_DIR": os.path.join(scratch, "penwick-runtime"),
            "LANG": "C.UTF-8",
        })
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)

    def run(self, *args, timeout=600):
        env = dict(self.env)
        env["PENWICK_BENCH_SPAWNED_NS"] = str(time.monotonic_ns())
        result = subprocess.run([self.program, *args], env=env, capture_output=True, text=True,
                                timeout=timeout)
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

    def save(self, path, scratch):
        target = os.path.join(scratch, "saved.txt")
        subprocess.run(["sync"], check=True)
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


# ----------------------------------------------------------------------------
# Programs under Xvfb: the peers, and Penwick itself for a like-for-like start-up

class XSession:
    """A private X server; tells when a top-level window of a program is mapped."""

    QUIET = 0.5   # seconds without CPU use that count as idle
    # A program still busy after this long is stopped and not run again on that
    # file: it is far behind the best, and waiting for it would take the run's time.
    TIMEOUT = 30

    def __init__(self, scratch):
        from Xlib import X, display as xdisplay
        self.X = X
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-dpi", "96",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.display_name = ":" + numbers.readline().strip()
        self.x = xdisplay.Display(self.display_name)
        self.root = self.x.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()
        self.scratch = scratch

    def close(self):
        self.x.close()
        self.server.terminate()
        self.server.wait()

    def _mapped(self):
        """True when a top-level window was mapped since the last call."""
        mapped = False
        while self.x.pending_events():
            event = self.x.next_event()
            if event.type == self.X.MapNotify and not event.override:
                mapped = True
        return mapped

    def measure(self, command):
        """Seconds from the start of `command` until its window is shown and the
        process is idle (its CPU time stops growing), and its memory then."""
        home = tempfile.mkdtemp(prefix="home-", dir=self.scratch)
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display_name, "HOME": home, "LANG": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_STATE_HOME": os.path.join(home, "state"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        })
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self._mapped()
        start = time.monotonic()
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            shown = None
            samples = []   # (time, cpu ticks) from the moment the window is shown
            while True:
                now = time.monotonic()
                if process.poll() is not None:
                    raise Failed(f"exited with {process.returncode}")
                if now - start > self.TIMEOUT:
                    raise TooSlow(self.TIMEOUT)
                if shown is None and self._mapped():
                    shown = now
                if shown is not None:
                    samples.append((now, cpu_ticks(process.pid)))
                    # The first moment after which the process used at most one tick
                    # in the quiet period is when it went idle.
                    first_time, first_ticks = samples[0]
                    if now - first_time >= self.QUIET:
                        if samples[-1][1] - first_ticks <= 1:
                            return {
                                "seconds": first_time - start,
                                "rss_mb": megabytes(process.pid, "VmRSS"),
                                "hwm_mb": megabytes(process.pid, "VmHWM"),
                            }
                        samples.pop(0)
                time.sleep(0.01)
        finally:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            shutil.rmtree(home, ignore_errors=True)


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
    paths = datasets.make(data)

    penwick = Penwick(args.program, args.penwick, scratch)
    peers = [] if args.no_peers else [p for p in PEERS if shutil.which(p)]
    xsession = XSession(scratch) if peers or shutil.which("Xvfb") else None

    jobs = []

    def add(group, dataset, subject, run):
        jobs.append(Job((group, dataset), subject, run))

    add("startup", "", "penwick", penwick.startup)
    add("startup", "", "limit:bare Qt window", penwick.bare_startup)
    if xsession:
        add("startup-x", "", "penwick", lambda s: xsession.measure([args.penwick]))
        for peer in peers:
            add("startup-x", "", peer, lambda s, peer=peer: xsession.measure([peer]))
    for name in ALL_SETS:
        path = paths[name]
        add("open", name, "limit:cat", lambda s, path=path: limit_read(path, s))
        add("open", name, "penwick", lambda s, path=path: penwick.open(path, s))
        if name in PROSE:
            for peer in peers:
                add("open", name, peer, lambda s, path=path, peer=peer: xsession.measure([peer, path]))
    for name in ALL_SETS:
        path = paths[name]
        add("save", name, "limit:cp", lambda s, path=path: limit_cp(path, s))
        add("save", name, "limit:cp+sync", lambda s, path=path: limit_cp_sync(path, s))
        add("save", name, "penwick", lambda s, path=path: penwick.save(path, s))
    for name in ALL_SETS:
        path = paths[name]
        add("wordcount", name, "limit:wc -w", lambda s, path=path: limit_wc(path, s))
        add("wordcount", name, "penwick", lambda s, path=path: penwick.wordcount(path, s))
    add("type-end", "prose-10mb-crlf.txt", "penwick",
        lambda s: penwick.type_end(paths["prose-10mb-crlf.txt"], s))
    add("type-middle", "line-10mb.txt", "penwick",
        lambda s: penwick.type_middle(paths["line-10mb.txt"], s))
    add("selectall", "prose-100mb-crlf.txt", "penwick",
        lambda s: penwick.select_all(paths["prose-100mb-crlf.txt"], s))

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
    ("save", "save {data} (s)", "seconds", 3, "cp+sync", None, None),
    ("save", "save {data}, against plain cp (s)", "seconds", 3, "cp", None, HUNDRED),
    ("wordcount", "word count {data}: text area's text, then the count (s)", "seconds", 3, "wc -w", None, None),
    ("wordcount", "word count {data}: the count alone (ms)", "count_seconds", 1, "wc -w", None, None),
    ("type-end", "one key at the end of {data} (ms)", "seconds", 2, None, None, None),
    ("type-middle", "one key in the middle of {data} (ms)", "seconds", 1, None, (0.016, None), None),
    ("selectall", "Select All in {data} (s)", "seconds", 3, None, None, None),
]

TARGETS = {
    ("open", "seconds", "prose-10mb-crlf.txt"): (0.25, None),
    ("open", "hwm_mb", "prose-10mb-crlf.txt"): (120, None),
    ("open", "seconds", "prose-100mb-crlf.txt"): (0.6, None),
    ("open", "hwm_mb", "prose-100mb-crlf.txt"): (350, None),
    ("open", "seconds", "prose-100mb-lf.txt"): (0.6, None),
    ("open", "hwm_mb", "prose-100mb-lf.txt"): (350, None),
    ("wordcount", "seconds", "prose-100mb-crlf.txt"): (None, 0.1),
    ("wordcount", "seconds", "prose-100mb-lf.txt"): (None, 0.1),
    ("wordcount", "count_seconds", "prose-100mb-crlf.txt"): (None, 0.1),
    ("wordcount", "count_seconds", "prose-100mb-lf.txt"): (None, 0.1),
    ("save", "seconds", "prose-100mb-crlf.txt"): (None, 1.5),
    ("save", "seconds", "prose-100mb-lf.txt"): (None, 1.5),
}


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

            def cell(subject):
                job = subjects.get(subject)
                if job and job.error and not job.results:
                    return f"failed: {job.error}"
                if job and job.too_slow and not job.results:
                    return f"> {job.too_slow:g} s (stopped)" if figure == "seconds" else "– (stopped)"
                text = median_cell(values(subject), digits)
                if job and job.too_slow:
                    text += f", and one run > {job.too_slow:g}"
                return text

            mine = values("penwick")
            if "penwick" not in subjects:
                continue
            limit_key = f"limit:{limit_name}" if limit_name else None
            limit_values = values(limit_key) if limit_key else []
            peer_medians = {p: statistics.median(values(p)) for p in peers if values(p)}
            best_peer = min(peer_medians, key=peer_medians.get) if peer_medians else None
            ratio_limit = (statistics.median(mine) / statistics.median(limit_values)
                           if mine and limit_values else None)
            ratio_peer = (statistics.median(mine) / peer_medians[best_peer]
                          if mine and best_peer else None)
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
            name = datasets.DATASETS[dataset][0] if dataset else ""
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
    if notes:
        lines += ["", "Slower than 10× the best peer, or freezing the window over 1 s:", *notes]
    return "\n".join(lines)


if __name__ == "__main__":
    main()
