"""Editing in the real program: typed text is cut with Ctrl+X and pasted back with
Ctrl+V through the Edit menu's shortcuts, read back through the accessibility
interface; every way of pasting from a clipboard no program owns leaves the text as
it was; a right-button release over the toolbar opens the customise dialog, and
Tools > Customize Toolbar opens it centred on the main window."""

import unittest

import pyatspi

from desktop import Desktop, MAIN_TITLE, centre, find_accessible, program_under_test, wait_for

BINARY = program_under_test()


class Editing(unittest.TestCase):
    def test_cut_and_paste_through_the_edit_shortcuts(self):
        with Desktop() as desktop:
            program, window = desktop.start_main(BINARY)
            text = find_accessible(program.pid, pyatspi.ROLE_TEXT, "Text", window=MAIN_TITLE).queryText()

            def contents():
                return text.getText(0, -1)

            desktop.type(window, "Cut me, paste me")
            wait_for(lambda: contents() == "Cut me, paste me")
            self.assertEqual(contents(), "Cut me, paste me")

            desktop.key(window, "ctrl+a", "ctrl+x")
            wait_for(lambda: contents() == "")
            self.assertEqual(contents(), "")

            # Pasted twice: the clipboard holds what was cut.
            desktop.key(window, "ctrl+v", "ctrl+v")
            expected = "Cut me, paste meCut me, paste me"
            wait_for(lambda: contents() == expected)
            self.assertEqual(contents(), expected)

            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)

    def test_paste_with_nothing_on_the_clipboard_changes_nothing(self):
        # A fresh X server: no program owns the clipboard or the selection yet.
        with Desktop() as desktop:
            program, window = desktop.start_main(BINARY)
            field = find_accessible(program.pid, pyatspi.ROLE_TEXT, "Text", window=MAIN_TITLE)
            text = field.queryText()
            area = field.queryComponent()

            def contents():
                return text.getText(0, -1)

            desktop.type(window, "One line")
            wait_for(lambda: contents() == "One line")
            self.assertEqual(contents(), "One line")

            x, y, width, height = area.getExtents(pyatspi.DESKTOP_COORDS)

            def shown_windows():
                return desktop.xdotool("search", "--onlyvisible", "--pid", program.pid).split()

            def context_menu_paste():
                # Elsewhere than the middle click: a move with --sync to where the
                # pointer already is waits for a motion that never comes.
                desktop.xdotool("mousemove", "--sync", x + width // 3, y + height // 3)
                desktop.xdotool("click", "3")
                self.assertTrue(wait_for(lambda: len(shown_windows()) == 2), "no context menu")
                desktop.xdotool("key", "p")  # its Paste
                desktop.xdotool("key", "Escape")
                wait_for(lambda: len(shown_windows()) == 1)
            attempts = {
                "Ctrl+V": lambda: desktop.key(window, "ctrl+v"),
                "Shift+Insert": lambda: desktop.key(window, "shift+Insert"),
                "Edit > Paste": lambda: desktop.key(window, "alt+e", "p"),
                "middle button": lambda: (desktop.xdotool("mousemove", "--sync", x + width // 2, y + height // 2),
                                          desktop.xdotool("click", "2")),
                "context menu": context_menu_paste,
            }
            expected = "One line"
            for name, attempt in attempts.items():
                attempt()
                # A key typed after the paste shows once the paste has been handled.
                expected += "."
                try:
                    desktop.type(window, ".")
                except RuntimeError:
                    pass  # the window went with the program
                wait_for(lambda: program.poll() is not None or contents() == expected)
                self.assertIsNone(program.poll(), f"the program ended on {name}")
                self.assertEqual(contents(), expected, name)

            # Once the clipboard holds text, Edit > Paste pastes it.
            desktop.key(window, "ctrl+a", "ctrl+c", "End")
            desktop.key(window, "alt+e", "p")
            wait_for(lambda: contents() == expected * 2)
            self.assertEqual(contents(), expected * 2)

            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)

    def test_right_button_over_the_toolbar_opens_the_customise_dialog(self):
        with Desktop() as desktop:
            program, window = desktop.start_main(BINARY)
            toolbar = find_accessible(program.pid, pyatspi.ROLE_TOOL_BAR, "Toolbar", window=MAIN_TITLE).queryComponent()
            x, y, width, height = toolbar.getExtents(pyatspi.DESKTOP_COORDS)
            # Beside the buttons, at the toolbar's right end.
            desktop.xdotool("mousemove", "--sync", x + width - 10, y + height // 2)
            desktop.xdotool("click", "3")
            dialog = desktop.wait_window("Customize Toolbar")

            desktop.close(dialog)
            desktop.wait_gone("Customize Toolbar")
            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)


class CustomiseDialogPlace(unittest.TestCase):
    """The customise dialog opens centred on the main window at its first-run place and
    size, frame on frame, with and without a window manager's frames."""

    def opens_centred(self, window_manager):
        with Desktop(window_manager=window_manager) as desktop:
            program, window = desktop.start_main(BINARY)
            # Left and top 1000, width and height 6500 twips, at 15 twips to the pixel.
            first_run = (67, 67, 433, 433)
            self.assertEqual(wait_for(lambda: desktop.frame_geometry(window) == first_run and first_run),
                             first_run)
            desktop.key(window, "alt+t")
            desktop.xdotool("key", "t")
            dialog = desktop.wait_window("Customize Toolbar")

            def centred():
                owner, frame = centre(first_run), centre(desktop.frame_geometry(dialog))
                return abs(owner[0] - frame[0]) <= 1 and abs(owner[1] - frame[1]) <= 1
            wait_for(centred, timeout=5)
            frame = desktop.frame_geometry(dialog)
            self.assertTrue(centred(), f"the dialog's frame {frame} is not centred on {first_run}")
            self.assertGreaterEqual(frame[0], 0)

            desktop.close(dialog)
            desktop.wait_gone("Customize Toolbar")
            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)

    def test_without_a_window_manager(self):
        self.opens_centred(window_manager=False)

    def test_with_openbox(self):
        self.opens_centred(window_manager=True)


if __name__ == "__main__":
    unittest.main()
