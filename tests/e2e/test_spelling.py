"""Edit > Check spelling on the real program: the real spelling dialog, real X11 keys,
and the corrected text read back from the text area over AT-SPI."""

import unittest

import pyatspi

from desktop import Desktop, MAIN_TITLE, find_accessible, program_under_test, wait_text

BINARY = program_under_test()


class CheckSpelling(unittest.TestCase):
    def test_a_misspelt_word_is_corrected_in_the_dialog(self):
        with Desktop() as desktop:
            program, window = desktop.start_main(BINARY)
            desktop.type(window, "The wrold is round")
            notepad = find_accessible(program.pid, pyatspi.ROLE_TEXT, "Text", window=MAIN_TITLE)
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
