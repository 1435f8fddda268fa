"""What the real program hands other programs: a screen reader listening over AT-SPI
hears every change with the text it removed (Undo, New, Open) and reads one "\\n" per
line break; another program reading the clipboard or the primary selection with xclip
gets "\\n" breaks too."""

import os
import subprocess
import time
import unittest

import pyatspi
from gi.repository import GLib

from desktop import Desktop, MAIN_TITLE, find_accessible, program_under_test

BINARY = program_under_test()


class Listener:
    """The text changes of one accessible, as a screen reader hears them."""

    def __init__(self, source):
        self.source = source
        self.heard = []
        pyatspi.Registry.registerEventListener(self._changed, "object:text-changed")

    def _changed(self, event):
        try:
            if event.source == self.source:
                kind = event.type.split(":")[2]  # "insert" or "delete"
                self.heard.append((kind, event.detail1, event.any_data))
        except Exception:
            pass

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._changed, "object:text-changed")

    def wait_for(self, condition, timeout=30):
        """Takes events in until `condition()` holds; returns what it returned last."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + timeout
        while not condition() and time.monotonic() < deadline:
            while context.pending():
                context.iteration(False)
            time.sleep(0.02)
        return condition()

    def hear(self, *expected, timeout=30):
        """Waits until the events `expected` were heard, in that order, after what was
        heard before; returns everything heard since."""
        start = len(self.heard)

        def arrived():
            got = self.heard[start:]
            return all(event in got for event in expected) and \
                [e for e in got if e in expected] == list(expected)
        self.wait_for(arrived, timeout)
        return self.heard[start:]


class HandedText(unittest.TestCase):
    def test_screen_readers_hear_what_changes_and_read_newline_breaks(self):
        with Desktop() as desktop:
            path = os.path.join(desktop.home, "other.txt")
            with open(path, "wb") as other:
                other.write(b"first\r\nsecond\n")
            program, window = desktop.start_main(BINARY)
            field = find_accessible(program.pid, pyatspi.ROLE_TEXT, "Text", window=MAIN_TITLE)
            text = field.queryText()
            listener = Listener(field)
            self.addCleanup(listener.close)

            desktop.type(window, "one")
            desktop.key(window, "Return")
            desktop.type(window, "two")
            self.assertTrue(listener.wait_for(lambda: text.getText(0, -1) == "one\ntwo"), text.getText(0, -1))
            self.assertEqual(text.characterCount, 7)
            self.assertEqual(text.caretOffset, 7)
            self.assertEqual(text.getTextAtOffset(1, pyatspi.TEXT_BOUNDARY_LINE_START)[0], "one\n")

            # Undo of the typed word, then of the Enter: each is heard with what it took.
            desktop.key(window, "ctrl+z")
            heard = listener.hear(("delete", 4, "two"))
            self.assertIn(("delete", 4, "two"), heard)
            desktop.key(window, "ctrl+z")
            heard = listener.hear(("delete", 3, "\n"))
            self.assertIn(("delete", 3, "\n"), heard)
            desktop.key(window, "ctrl+y")
            listener.hear(("insert", 3, "\n"))

            # New takes the whole text away.
            desktop.key(window, "ctrl+n")
            heard = listener.hear(("delete", 0, "one\n"))
            self.assertIn(("delete", 0, "one\n"), heard)

            # Open replaces what was typed by the file's text.
            desktop.type(window, "draft")
            listener.wait_for(lambda: text.getText(0, -1) == "draft")
            desktop.key(window, "ctrl+o")
            dialog = desktop.wait_window("Penwick")
            desktop.key(dialog, "ctrl+a")
            desktop.type(dialog, path)
            desktop.key(dialog, "Return")
            desktop.wait_gone("Penwick")
            window = desktop.wait_window("Penwick - " + path)
            # (The file's last line end is kept with its format, not in the text.)
            heard = listener.hear(("delete", 0, "draft"), ("insert", 0, "first\nsecond"))
            self.assertEqual(heard[-2:], [("delete", 0, "draft"), ("insert", 0, "first\nsecond")])
            self.assertEqual(text.getText(0, -1), "first\nsecond")
            self.assertEqual(text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_WORD_START)[0], "first\n")
            self.assertEqual(text.getTextAtOffset(6, pyatspi.TEXT_BOUNDARY_LINE_START)[0], "second")

            # Ctrl+Z after Open brings the draft back, and the file's text is heard going.
            desktop.key(window, "ctrl+z")
            heard = listener.hear(("delete", 0, "first\nsecond"), ("insert", 0, "draft"))
            self.assertEqual(heard[-2:], [("delete", 0, "first\nsecond"), ("insert", 0, "draft")])

            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)

    def test_the_clipboard_and_the_primary_selection_hold_newline_breaks(self):
        with Desktop() as desktop:
            program, window = desktop.start_main(BINARY)
            field = find_accessible(program.pid, pyatspi.ROLE_TEXT, "Text", window=MAIN_TITLE)
            text = field.queryText()

            desktop.type(window, "one")
            desktop.key(window, "Return")
            desktop.type(window, "two")
            deadline = time.monotonic() + 30
            while text.getText(0, -1) != "one\ntwo" and time.monotonic() < deadline:
                time.sleep(0.05)
            desktop.key(window, "ctrl+a", "ctrl+c")

            def read(selection, target):
                result = subprocess.run(["xclip", "-o", "-selection", selection, "-t", target], env=desktop.env,
                                        capture_output=True, timeout=30)
                return result.stdout

            # xclip's own target, and UTF-8 asked for by its MIME name.
            for selection, target in (("clipboard", "UTF8_STRING"), ("primary", "UTF8_STRING"),
                                      ("clipboard", "text/plain;charset=utf-8")):
                deadline = time.monotonic() + 30
                got = read(selection, target)
                while got != b"one\ntwo" and time.monotonic() < deadline:
                    time.sleep(0.1)
                    got = read(selection, target)
                self.assertEqual(got, b"one\ntwo", f"{selection} as {target}")

            # Pasted back, the text takes the document's CR LF breaks (Save would write them).
            desktop.key(window, "End", "ctrl+v")
            deadline = time.monotonic() + 30
            while text.getText(0, -1) != "one\ntwoone\ntwo" and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(text.getText(0, -1), "one\ntwoone\ntwo")
            self.assertEqual(text.characterCount, 14)

            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
