"""Undo of File > Open through the real program and real keys: the text typed before
comes back as a new document again, so Ctrl+S asks for a name and never writes that
text into the file that was opened; Redo brings the file back with its text."""

import os
import unittest

from desktop import Desktop, MAIN_TITLE, program_under_test, wait_for

BINARY = program_under_test()


def bytes_of(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def wait_for_bytes(path, expected):
    """The file's bytes once they are `expected`, or what it holds when time runs out."""
    wait_for(lambda: bytes_of(path) == expected)
    return bytes_of(path)


class Undo(unittest.TestCase):
    def test_open_undone_then_saved_never_writes_the_opened_file(self):
        with Desktop() as desktop:
            other = os.path.join(desktop.home, "other.txt")
            mine = os.path.join(desktop.home, "mine.txt")
            with open(other, "wb") as f:
                f.write(b"other\n")
            program, window = desktop.start_main(BINARY)
            desktop.type(window, "my own text")

            desktop.key(window, "ctrl+o")
            dialog = desktop.wait_window("Penwick")
            desktop.type(dialog, other)
            desktop.key(dialog, "Return")
            desktop.wait_gone("Penwick")
            window = desktop.wait_window("Penwick - " + other)

            # Ctrl+Z brings back the new document, its caption with it.
            desktop.key(window, "ctrl+z")
            window = desktop.wait_window(MAIN_TITLE)

            # Ctrl+S asks for a name, as for any new document; other.txt stays.
            desktop.key(window, "ctrl+s")
            dialog = desktop.wait_window("Penwick")
            desktop.key(dialog, "ctrl+a")
            desktop.type(dialog, mine)
            desktop.key(dialog, "Return")
            desktop.wait_gone("Penwick")
            window = desktop.wait_window("Penwick - " + mine)
            self.assertEqual(wait_for_bytes(mine, b"my own text\r\n"), b"my own text\r\n")
            self.assertEqual(bytes_of(other), b"other\n")

            # Ctrl+Y brings the opened file back: a key typed at the caret, after its
            # text, and Ctrl+S write that file in its own format.
            desktop.key(window, "ctrl+y")
            window = desktop.wait_window("Penwick - " + other)
            desktop.type(window, "!")
            desktop.key(window, "ctrl+s")
            self.assertEqual(wait_for_bytes(other, b"other!\n"), b"other!\n")
            self.assertEqual(bytes_of(mine), b"my own text\r\n")

            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
