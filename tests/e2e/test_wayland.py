"""The real program as a native Wayland client of a real compositor (weston), which
never tells a program where its window stands: the window shows, nothing is printed
on stderr, and a user's close writes the stored place back unchanged and the size as
shown. And a place written by earlier Wayland runs (the offset of the toolkit's own
title bar) opens under X11 with the title bar on the screen."""

import os
import shutil
import subprocess
import tempfile
import unittest

import pyatspi

from desktop import Desktop, find_window, program_under_test, read_ini, wait_for

BINARY = program_under_test()

# 15 twips to the pixel at 96 DPI.
TWIPS = 15
# The compositor's background, the only colour of a screen with no window on it.
BACKGROUND = (0x20, 0x40, 0x60)
WESTON_INI = f"""[core]
idle-time=0
[shell]
background-color=0xff{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
"""


def stored(home):
    return read_ini(os.path.join(home, "config", "Penwick", "Penwick.ini"))


def store(home, values):
    folder = os.path.join(home, "config", "Penwick")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Penwick.ini"), "w", encoding="utf-8") as ini:
        ini.write("[Settings]\n" + "".join(f"{key}={value}\n" for key, value in values.items()))


def window_titles(pid):
    """The titles of the program's windows, read over AT-SPI."""
    titles = []
    for application in pyatspi.Registry.getDesktop(0):
        try:
            if application is not None and application.get_process_id() == pid:
                titles += [child.name for child in application]
        except Exception:
            continue
    return titles


def accessibility_up():
    try:
        return pyatspi.Registry.getDesktop(0).childCount is not None
    except Exception:
        return False


class Weston:
    """weston on a socket of its own in a private runtime folder: headless, or nested in
    the X server `display` (its X11 backend), where X11 input reaches its clients."""

    WIDTH, HEIGHT = 1024, 768

    def __init__(self, display=None):
        self.home = tempfile.mkdtemp(prefix="penwick-weston-")
        self.runtime = os.path.join(self.home, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        config = os.path.join(self.home, "weston.ini")
        with open(config, "w", encoding="utf-8") as ini:
            ini.write(WESTON_INI)
        self.socket = "penwick-test"
        backend = ["--backend=x11-backend.so"] if display else ["--backend=headless-backend.so"]
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        env.pop("WAYLAND_DISPLAY", None)
        if display:
            env["DISPLAY"] = display
        else:
            env.pop("DISPLAY", None)
        self.log_path = os.path.join(self.home, "weston.log")
        self.log = open(self.log_path, "w", encoding="utf-8")
        # The pixman renderer draws without a GPU; --debug offers the screenshot protocol.
        self.weston = subprocess.Popen(
            ["weston", *backend, "--use-pixman", f"--width={self.WIDTH}", f"--height={self.HEIGHT}",
             f"--socket={self.socket}", f"--config={config}", "--debug"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.program = None
        if not wait_for(lambda: os.path.exists(os.path.join(self.runtime, self.socket)) or
                        self.weston.poll() is not None) or self.weston.poll() is not None:
            log = self.weston_log()
            self.stop()
            raise RuntimeError("weston did not start:\n" + log)

    def weston_log(self):
        self.log.flush()
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def client_env(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.update({
            "QT_QPA_PLATFORM": "wayland",
            "WAYLAND_DISPLAY": self.socket,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "HOME": self.home,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        # In the sanitized build: Mesa's EGL (which the toolkit's Wayland plugin sets up)
        # and libwayland-client keep allocations past the end that LeakSanitizer reports,
        # with no frame of ours. Leaks are checked by the tests under X11; memory errors
        # still fail here.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
        return env

    def start(self, program):
        self.stderr_path = os.path.join(self.home, "stderr.txt")
        with open(self.stderr_path, "wb") as stderr:
            self.program = subprocess.Popen([program], env=self.client_env(), stdin=subprocess.DEVNULL,
                                            stderr=stderr)
        return self.program

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as stderr:
            return stderr.read()

    def screenshot(self):
        """The compositor's output, by weston-screenshooter: (width, height, pixels), the
        pixels three bytes (red, green, blue) each, row by row."""
        folder = tempfile.mkdtemp(dir=self.home)
        subprocess.run(["weston-screenshooter"], env=self.client_env(), cwd=folder, check=True,
                       capture_output=True, timeout=30)
        (name,) = os.listdir(folder)
        ppm = subprocess.run(["convert", os.path.join(folder, name), "-depth", "8", "ppm:-"],
                             check=True, capture_output=True).stdout
        shutil.rmtree(folder)
        # Binary PPM: "P6", width, height, maximum, one blank, then the pixels (whose
        # first byte may itself be a blank).
        magic, width, height, maximum = ppm.split(maxsplit=4)[:4]
        assert magic == b"P6" and maximum == b"255"
        width, height = int(width), int(height)
        return width, height, ppm[len(ppm) - 3 * width * height:]

    def shown(self):
        """(x, y, width, height) of the window drawn on the background, or None: the rows
        with a long run of other colours (the pointer's picture is small)."""
        width, height, data = self.screenshot()
        background = bytes(BACKGROUND)
        left, right, rows = width, -1, []
        for y in range(height):
            row = data[3 * width * y:3 * width * (y + 1)]
            drawn = [row[3 * x:3 * x + 3] != background for x in range(width)]
            start, longest = 0, (0, -1)
            for x, pixel in enumerate(drawn + [False]):
                if not pixel:
                    if x - start > longest[1] - longest[0] + 1:
                        longest = (start, x - 1)
                    start = x + 1
            if longest[1] - longest[0] + 1 >= 100:
                rows.append(y)
                left, right = min(left, longest[0]), max(right, longest[1])
        if not rows:
            return None
        return (left, rows[0], right - left + 1, rows[-1] - rows[0] + 1)

    def wait_shown(self, size, timeout=30):
        """The frame drawn once it is `size` (width, height) in pixels; what is drawn
        then, or at the end of the time."""
        return wait_for(lambda: (lambda frame: frame if frame and frame[2:] == size else None)(self.shown()),
                        timeout) or self.shown()

    def stop(self):
        for process in (self.program, self.weston):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class UnderWayland(unittest.TestCase):
    def test_the_window_shows_at_its_stored_size_and_nothing_is_printed_on_stderr(self):
        with Weston() as weston:
            store(weston.home, {"MainLeft": "2000", "MainTop": "1500", "MainWidth": "7200", "MainHeight": "5400"})
            program = weston.start(BINARY)
            frame = weston.wait_shown((480, 360))
            self.assertIsNotNone(frame, "the screen stayed blank")
            self.assertEqual(frame[2:], (480, 360), f"shown {frame}, not 7200 by 5400 twips:\n"
                             + weston.weston_log())
            self.assertIsNone(program.poll())
            program.terminate()
            program.wait(timeout=30)
            self.assertEqual(weston.stderr(), "")

    def test_a_users_close_keeps_the_stored_place_and_writes_the_size_shown(self):
        # Stored place, written back: one the program used, and one it did not (as
        # runs before wrote it under Wayland: its title bar above the screen).
        for place, written in ((("2000", "1500"), ("2000", "1500")), (("-45", "-450"), ("1000", "1000"))):
            with self.subTest(place=place), Desktop() as desktop, Weston(desktop.display) as weston:
                store(weston.home, {"FontName": "DejaVu Sans", "MainLeft": place[0], "MainTop": place[1],
                                    "MainWidth": "8400", "MainHeight": "6000"})
                # The accessibility bus and registry are up before the program looks for them.
                self.assertTrue(wait_for(accessibility_up))
                program = weston.start(BINARY)
                x, y, width, height = weston.wait_shown((560, 400))
                self.assertEqual((width, height), (560, 400))

                # Dialogs that centre on their owner elsewhere are placed by the
                # compositor here: each opens by its keys and closes with Escape. With no
                # window manager on the X server, keys go to the window under the
                # pointer: the compositor's, whose output is at the screen's top left.
                desktop.xdotool("mousemove", 1200, 1000)
                desktop.xdotool("mousemove", x + width // 2, y + height // 2)
                for keys, title in ((("alt+h", "a"), "About Penwick"), (("alt+t", "t"), "Customize Toolbar")):
                    desktop.xdotool("key", "--delay", "80", *keys)
                    find_window(program.pid, title)
                    desktop.xdotool("key", "Escape")
                    self.assertTrue(wait_for(lambda: title not in window_titles(program.pid)),
                                    f"{title} did not close")

                # The user drags the window's bottom right corner up and to the left, then
                # clicks the close box: the toolkit draws both, at the frame's corner and
                # at the right end of the title bar. The pointer enters the compositor's
                # window from outside, as a user's does.
                desktop.xdotool("mousemove", 1200, 1000)
                corner = (x + width - 2, y + height - 2)
                desktop.xdotool("mousemove", *corner)
                desktop.xdotool("mousedown", "1")
                for step in range(1, 16):
                    desktop.xdotool("mousemove", corner[0] - 4 * step, corner[1] - 3 * step)
                desktop.xdotool("mouseup", "1")
                # The compositor draws the pointer: it rests in the corner of the output
                # farthest from the window, off the window's rows.
                desktop.xdotool("mousemove", 8 if x + width / 2 > Weston.WIDTH / 2 else Weston.WIDTH - 8,
                                8 if y + height / 2 > Weston.HEIGHT / 2 else Weston.HEIGHT - 8)
                resized = wait_for(lambda: (lambda frame: frame if frame and frame[2:] != (560, 400) and
                                            frame == weston.shown() else None)(weston.shown()))
                self.assertTrue(resized, "the window did not take a new size")
                x, y, width, height = resized
                desktop.xdotool("mousemove", x + width - 17, y + 15)
                desktop.xdotool("click", "1")
                self.assertEqual(program.wait(timeout=30), 0, weston.stderr())

                values = stored(weston.home)
                self.assertEqual((values["MainLeft"], values["MainTop"]), written)
                self.assertEqual((values["MainWidth"], values["MainHeight"]),
                                 (str(width * TWIPS), str(height * TWIPS)))
                self.assertEqual(values["FontName"], "DejaVu Sans")
                self.assertEqual(weston.stderr(), "")


class UnderX11(unittest.TestCase):
    def test_a_place_written_under_wayland_opens_with_the_title_bar_on_the_screen(self):
        with Desktop(window_manager=True) as desktop:
            store(desktop.home, {"MainLeft": "-45", "MainTop": "-450", "MainWidth": "7200", "MainHeight": "5400"})
            program, window = desktop.start_main(BINARY)
            # Framed by openbox at the default place, 1000 twips from the top left, in
            # the stored size, once start-up has applied them.
            expected = (67, 67, 480, 360)
            wait_for(lambda: desktop.frame_geometry(window) == expected, timeout=10)
            self.assertEqual(desktop.frame_geometry(window), expected)
            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)
            values = stored(desktop.home)
            self.assertEqual((values["MainLeft"], values["MainTop"]), ("1000", "1000"))


if __name__ == "__main__":
    unittest.main()
