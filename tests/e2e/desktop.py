"""A private X11 desktop for tests: Xvfb, the real program, real X11 events.

There is no window manager unless a test asks for one (openbox): keyboard focus is
given with `xdotool windowfocus`, and a window is closed the way a window manager
closes it, with the WM_DELETE_WINDOW client message.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, display as xdisplay, protocol


# The main window's title at start-up, with no document open.
MAIN_TITLE = "Penwick - New Document"


def program_under_test():
    """The program's path, the first argument after the script: taken off the
    arguments, so that unittest sees only its own."""
    return sys.argv.pop(1)


def _title_pattern(name):
    """An xdotool --name pattern that matches the title `name` exactly."""
    return "^" + "".join("\\" + c if not c.isalnum() and c != " " else c for c in name) + "$"


class Desktop:
    def __init__(self, width=1280, height=1024, window_manager=False):
        self.home = tempfile.mkdtemp(prefix="penwick-e2e-")
        self.config = os.path.join(self.home, "config")
        self.runtime = os.path.join(self.home, "runtime")
        os.makedirs(self.config)
        os.makedirs(self.runtime, mode=0o700)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-dpi", "96", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.display = ":" + numbers.readline().strip()
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display,
            "QT_QPA_PLATFORM": "xcb",
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": self.runtime,
            "HOME": self.home,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        self.processes = []
        self.x = xdisplay.Display(self.display)
        self._stub_link_opener()
        if window_manager:
            self._start_window_manager()

    def _start_window_manager(self):
        """openbox with its stock configuration, up once it has announced itself on
        the root window."""
        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        check = self.x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        deadline = time.monotonic() + 30
        while self.x.screen().root.get_full_property(check, X.AnyPropertyType) is None:
            if time.monotonic() > deadline:
                raise TimeoutError("openbox did not start")
            time.sleep(0.05)

    def _stub_link_opener(self):
        """Links the program opens go to a stub `xdg-open` first on the PATH, which
        records them: no test starts a real browser or mail program."""
        self.bin = os.path.join(self.home, "bin")
        os.makedirs(self.bin)
        self.links_file = os.path.join(self.home, "links.txt")
        self.install_program("xdg-open", f'printf "%s\\n" "$*" >> "{self.links_file}"\n')
        self.env["PATH"] = self.bin + os.pathsep + self.env.get("PATH", "/usr/bin:/bin")
        self.env.pop("BROWSER", None)

    def install_program(self, name, script):
        """A shell script `name` on the program's PATH."""
        path = os.path.join(self.bin, name)
        with open(path, "w", encoding="utf-8") as program:
            program.write("#!/bin/sh\n" + script)
        os.chmod(path, 0o755)
        return path

    def opened_links(self):
        """The links handed to the desktop so far, in order."""
        if not os.path.exists(self.links_file):
            return []
        with open(self.links_file, encoding="utf-8") as links:
            return links.read().splitlines()

    def start(self, *command):
        self._wake_accessibility()
        process = subprocess.Popen(list(command), env=self.env, stdin=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def start_main(self, program):
        """Starts the program; returns its process and its main window's id."""
        process = self.start(program)
        return process, self.wait_window(MAIN_TITLE)

    def _wake_accessibility(self):
        """Starts the accessibility bus and registry before the program does, so a
        program started on a busy machine finds them up and registers itself."""
        # Without a session bus there is no accessibility to wake (and asking aborts).
        if getattr(self, "_accessibility_awake", False) or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            return
        try:
            import pyatspi
        except ImportError:
            return
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                pyatspi.Registry.getDesktop(0).childCount
                break
            except Exception:
                time.sleep(0.2)
        self._accessibility_awake = True

    def xdotool(self, *args, timeout=30):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        if result.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
        return result.stdout.strip()

    def wait_window(self, name, timeout=30):
        """The id of the first visible window whose title is exactly `name`."""
        deadline = time.monotonic() + timeout
        pattern = _title_pattern(name)
        while time.monotonic() < deadline:
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                                    env=self.env, capture_output=True, text=True)
            ids = result.stdout.split()
            if ids:
                return int(ids[0])
            time.sleep(0.1)
        raise TimeoutError(f"no window named {name!r} appeared")

    def wait_gone(self, name, timeout=30):
        deadline = time.monotonic() + timeout
        pattern = _title_pattern(name)
        while time.monotonic() < deadline:
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                                    env=self.env, capture_output=True, text=True)
            if not result.stdout.split():
                return
            time.sleep(0.1)
        raise TimeoutError(f"the window {name!r} is still there")

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def key(self, window, *keys):
        self.focus(window)
        self.xdotool("key", "--clearmodifiers", "--delay", "60", *keys)

    def type(self, window, text):
        self.focus(window)
        self.xdotool("type", "--delay", "40", text)

    def click(self, window, x, y):
        """A left click at (x, y) inside the window."""
        self.xdotool("mousemove", "--window", window, x, y)
        self.xdotool("click", "1")

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen."""
        win = self.x.create_resource_object("window", window)
        geometry = win.get_geometry()
        origin = win.translate_coords(self.x.screen().root, 0, 0)
        return (-origin.x, -origin.y, geometry.width, geometry.height)

    def frame_geometry(self, window):
        """(x, y, width, height) of the window's outer frame: the window and the frame a
        window manager put around it (_NET_FRAME_EXTENTS; none without one)."""
        x, y, width, height = self.geometry(window)
        win = self.x.create_resource_object("window", window)
        extents = win.get_full_property(self.x.intern_atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
        left, right, top, bottom = extents.value if extents else (0, 0, 0, 0)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def close(self, window):
        """Closes a window as a user's click on its close box does."""
        win = self.x.create_resource_object("window", window)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=win, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        win.send_event(event, event_mask=X.NoEventMask)
        self.x.flush()

    def screenshot(self, path, window="root"):
        subprocess.run(["import", "-window", str(window), path], env=self.env, check=True,
                       capture_output=True)

    def pixels(self, x, y, width, height):
        """The screen's pixels in a rectangle, as rows of (red, green, blue)."""
        result = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                                 "+repage", "-depth", "8", "ppm:-"],
                                env=self.env, check=True, capture_output=True)
        data = result.stdout
        # Binary PPM: "P6", width, height, maximum, then the pixels.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        at += 1
        w, h = int(fields[1]), int(fields[2])
        return [[tuple(data[at + 3 * (row * w + col):at + 3 * (row * w + col) + 3]) for col in range(w)]
                for row in range(h)]

    def settings_file(self):
        return os.path.join(self.config, "Penwick", "Penwick.ini")

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
        self.x.close()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def read_ini(path):
    """The [Settings] section of an INI file as a dict."""
    values, section = {}, None
    with open(path, encoding="utf-8") as ini:
        for line in ini:
            line = line.strip()
            if line.startswith("["):
                section = line.strip("[]")
            elif "=" in line and section == "Settings":
                key, value = line.split("=", 1)
                values[key] = value
    return values


# Finding the program's windows and controls over AT-SPI, as a screen reader does: by
# role, title or text, never by code name (Qt does not export object names).

def _applications(pid):
    """The program's accessible applications: Qt's, and under the GTK theme an empty
    one of GTK's own. Applications of earlier tests may still be listed; asking a gone
    one anything waits for a D-Bus time-out, so only the program's own are asked."""
    import pyatspi
    found = []
    for application in pyatspi.Registry.getDesktop(0):
        try:
            if application is not None and application.get_process_id() == pid:
                found.append(application)
        except Exception:
            continue
    return found


def _matches(node, role, name):
    try:
        return node is not None and (role is None or node.getRole() == role) and \
            (name is None or node.name == name)
    except Exception:
        return False


def find_accessible(pid, role=None, name=None, window=None, timeout=30):
    """The first accessible of the program with process id `pid` that has this role
    (a pyatspi ROLE_ constant) and name, inside its window titled `window` if given."""
    import pyatspi
    deadline = time.monotonic() + timeout
    while True:
        roots = []
        for application in _applications(pid):
            if window is None:
                roots.append(application)
            else:
                roots += [child for child in application if _matches(child, None, window)]
        for root in roots:
            if _matches(root, role, name):
                return root
            found = pyatspi.findDescendant(root, lambda node: _matches(node, role, name))
            if found is not None:
                return found
        if time.monotonic() >= deadline:
            raise TimeoutError(f"no accessible of role {role} named {name!r} in window {window!r} "
                               f"of process {pid}")
        time.sleep(0.1)


def find_window(pid, title, timeout=30):
    """The program's top-level accessible whose name is the window title `title`."""
    deadline = time.monotonic() + timeout
    while True:
        for application in _applications(pid):
            for child in application:
                if _matches(child, None, title):
                    return child
        if time.monotonic() >= deadline:
            raise TimeoutError(f"no window titled {title!r} in process {pid}")
        time.sleep(0.1)


def text_of(accessible):
    """The whole text of an accessible with a text interface."""
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def wait_text(accessible, expected, timeout=30):
    """Polls the text until it reads `expected`; returns what it read last."""
    deadline = time.monotonic() + timeout
    seen = text_of(accessible)
    while seen != expected and time.monotonic() < deadline:
        time.sleep(0.1)
        seen = text_of(accessible)
    return seen


def wait_for(condition, timeout=30):
    """Polls `condition` until it returns something true; returns what it returned last."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()


def centre(geometry):
    """The middle of an (x, y, width, height) rectangle."""
    x, y, width, height = geometry
    return (x + width / 2, y + height / 2)
