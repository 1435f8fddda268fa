"""The real program starts, shows its window, and a user's close stores the settings."""

import time
import unittest

from desktop import Desktop, MAIN_TITLE, program_under_test, read_ini

BINARY = program_under_test()


# 15 twips to the pixel at 96 DPI.
TWIPS = 15
# With an empty store: left and top 1000, width and height 6500 twips.
FIRST_RUN = (1000 / TWIPS, 1000 / TWIPS, 6500 / TWIPS, 6500 / TWIPS)


def stored_frame(desktop):
    stored = read_ini(desktop.settings_file())
    return tuple(float(stored[key]) / TWIPS for key in ("MainLeft", "MainTop", "MainWidth", "MainHeight"))


def near(a, b):
    """Equal but for the rounding of twips to whole pixels."""
    return all(abs(x - y) <= 1 for x, y in zip(a, b))


def wait_frame(desktop, window, expected):
    """The window's outer frame once it is at `expected`, or as it is after 10 s."""
    deadline = time.monotonic() + 10
    frame = desktop.frame_geometry(window)
    while not near(frame, expected) and time.monotonic() < deadline:
        time.sleep(0.05)
        frame = desktop.frame_geometry(window)
    return frame


def started(desktop, expected=FIRST_RUN):
    """The main window, once start-up has put it at its stored place and size: a user's
    move before that would be undone by the start-up."""
    window = desktop.wait_window(MAIN_TITLE)
    wait_frame(desktop, window, expected)
    return window


class StartUpAndClose(unittest.TestCase):
    def test_close_stores_the_place_and_size_of_the_window(self):
        with Desktop() as desktop:
            program = desktop.start(BINARY)
            window = started(desktop)
            desktop.xdotool("windowmove", "--sync", window, 100, 120)
            desktop.xdotool("windowsize", "--sync", window, 700, 500)
            x, y, width, height = desktop.geometry(window)
            self.assertEqual((x, y, width, height), (100, 120, 700, 500))

            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)

            stored = read_ini(desktop.settings_file())
            self.assertEqual(sorted(stored), sorted([
                "FontName", "FontBold", "FontItalic", "FontSize", "FontStrikethru", "FontUnderline",
                "ForeColor", "BackColor", "MainLeft", "MainTop", "MainWidth", "MainHeight"]))
            # 15 twips to the pixel at 96 DPI; without a window manager the frame is the window.
            self.assertEqual(stored["MainLeft"], "1500")
            self.assertEqual(stored["MainTop"], "1800")
            self.assertEqual(stored["MainWidth"], "10500")
            self.assertEqual(stored["MainHeight"], "7500")
            self.assertEqual(stored["FontName"], "Arial")
            self.assertEqual(stored["ForeColor"], "-2147483640")

    def test_a_second_run_comes_back_where_the_first_was_closed(self):
        with Desktop() as desktop:
            program = desktop.start(BINARY)
            window = started(desktop)
            desktop.xdotool("windowmove", "--sync", window, 240, 60)
            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)

            program, window = desktop.start_main(BINARY)
            for _ in range(50):
                if desktop.geometry(window)[:2] == (240, 60):
                    break
                desktop.xdotool("sleep", "0.1")
            self.assertEqual(desktop.geometry(window)[:2], (240, 60))
            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)


class PlaceAndSizeOverRuns(unittest.TestCase):
    """Run after run the window's outer frame is the stored place and size, with and
    without a window manager's frame around it."""

    def three_runs(self, window_manager):
        with Desktop(window_manager=window_manager) as desktop:
            expected = FIRST_RUN
            for run in range(1, 4):
                program, window = desktop.start_main(BINARY)
                frame = wait_frame(desktop, window, expected)
                self.assertTrue(near(frame, expected), f"run {run}: the frame is {frame}, not {expected}")
                if run == 1:
                    # The user puts it somewhere of their own.
                    desktop.xdotool("windowmove", "--sync", window, 150, 130)
                    desktop.xdotool("windowsize", "--sync", window, 640, 480)
                    frame = desktop.frame_geometry(window)
                    self.assertFalse(near(frame, FIRST_RUN), "the window did not move")
                desktop.close(window)
                self.assertEqual(program.wait(timeout=30), 0)
                expected = stored_frame(desktop)
                self.assertTrue(near(expected, frame), f"run {run}: stored {expected} for the frame {frame}")

    def test_without_a_window_manager(self):
        self.three_runs(window_manager=False)

    def test_with_openbox_framing_the_window(self):
        self.three_runs(window_manager=True)


if __name__ == "__main__":
    unittest.main()
