"""The real program starts, shows its window, and a user's close stores the settings."""

import sys
import unittest

from desktop import Desktop, read_ini

BINARY = sys.argv.pop(1)


class StartUpAndClose(unittest.TestCase):
    def test_close_stores_the_place_and_size_of_the_window(self):
        with Desktop() as desktop:
            program = desktop.start(BINARY)
            window = desktop.wait_window("Penwick - New Document")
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
            window = desktop.wait_window("Penwick - New Document")
            desktop.xdotool("windowmove", "--sync", window, 240, 60)
            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)

            program = desktop.start(BINARY)
            window = desktop.wait_window("Penwick - New Document")
            for _ in range(50):
                if desktop.geometry(window)[:2] == (240, 60):
                    break
                desktop.xdotool("sleep", "0.1")
            self.assertEqual(desktop.geometry(window)[:2], (240, 60))
            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
