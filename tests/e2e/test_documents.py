"""Documents through the real program: typed text saved through the real save dialog,
opened again through the real open dialog, and Exit ending the program."""

import os
import time
import unittest

from desktop import Desktop, MAIN_TITLE, program_under_test

BINARY = program_under_test()


def wait_for_bytes(path, expected, timeout=30):
    """The file's bytes once they are `expected`, or what it holds when time runs out."""
    deadline = time.monotonic() + timeout
    content = None
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, "rb") as f:
                content = f.read()
            if content == expected:
                break
        time.sleep(0.1)
    return content


class Documents(unittest.TestCase):
    def test_save_open_and_exit(self):
        with Desktop() as desktop:
            path = os.path.join(desktop.home, "letter.txt")
            program, window = desktop.start_main(BINARY)

            desktop.type(window, "Hello world")
            desktop.key(window, "Return")
            desktop.type(window, "second line")

            # Save with no file remembered shows the save dialog.
            desktop.key(window, "ctrl+s")
            dialog = desktop.wait_window("Penwick")
            desktop.type(dialog, path)
            desktop.key(dialog, "Return")
            desktop.wait_gone("Penwick")
            window = desktop.wait_window("Penwick - " + path)
            self.assertEqual(wait_for_bytes(path, b"Hello world\r\nsecond line\r\n"),
                             b"Hello world\r\nsecond line\r\n")

            desktop.key(window, "ctrl+n")
            window = desktop.wait_window(MAIN_TITLE)

            # The open dialog proposes the file just saved; its name is replaced by the
            # full path typed.
            desktop.key(window, "ctrl+o")
            dialog = desktop.wait_window("Penwick")
            desktop.key(dialog, "ctrl+a")
            desktop.type(dialog, path)
            desktop.key(dialog, "Return")
            desktop.wait_gone("Penwick")
            window = desktop.wait_window("Penwick - " + path)

            # The text came back: a change at its end is saved with the rest.
            desktop.key(window, "ctrl+End")
            desktop.type(window, "!")
            desktop.key(window, "ctrl+s")
            self.assertEqual(wait_for_bytes(path, b"Hello world\r\nsecond line!\r\n"),
                             b"Hello world\r\nsecond line!\r\n")

            # File > Exit ends the program at once and stores no settings.
            desktop.key(window, "alt+f")
            desktop.key(window, "x")
            self.assertEqual(program.wait(timeout=30), 0)
            self.assertFalse(os.path.exists(desktop.settings_file()))


if __name__ == "__main__":
    unittest.main()
