"""Edit > Check spelling on the real program: the real spelling dialog, real X11 keys,
and the corrected text read back from the text area over AT-SPI."""

import sys
import time
import unittest

import pyatspi

from desktop import Desktop

BINARY = sys.argv.pop(1)


def find_text(desktop_root, name, timeout=30):
    """The AT-SPI text object of the accessible `name` in any application."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for application in desktop_root:
            if application is None:
                continue
            found = pyatspi.findDescendant(
                application, lambda node: node is not None and node.name == name
                and node.getRoleName() == "text")
            if found is not None:
                return found.queryText()
        time.sleep(0.1)
    raise TimeoutError(f"no text field named {name!r}")


def wait_text(text, expected, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and text.getText(0, -1) != expected:
        time.sleep(0.1)
    return text.getText(0, -1)


class CheckSpelling(unittest.TestCase):
    def test_a_misspelt_word_is_corrected_in_the_dialog(self):
        with Desktop() as desktop:
            # The registry must be up before the program starts, so that it registers.
            root = pyatspi.Registry.getDesktop(0)
            program = desktop.start(BINARY)
            window = desktop.wait_window("Penwick - New Document")
            desktop.type(window, "The wrold is round")
            notepad = find_text(root, "txtNotepad")
            self.assertEqual(wait_text(notepad, "The wrold is round"), "The wrold is round")

            desktop.key(window, "alt+e")
            desktop.key(window, "h")  # C&heck spelling
            dialog = desktop.wait_window("Spelling")

            # Type a replacement of one's own (not the first suggestion) into
            # "Change to" and press Change.
            desktop.key(dialog, "alt+t", "ctrl+a")
            desktop.type(dialog, "planet")
            desktop.key(dialog, "alt+c")

            desktop.wait_gone("Spelling")
            self.assertEqual(wait_text(notepad, "The planet is round"), "The planet is round")

            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
