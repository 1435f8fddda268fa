"""Editing in the real program: typed text is cut with Ctrl+X and pasted back with
Ctrl+V through the Edit menu's shortcuts, read back through the accessibility
interface; every way of pasting from a clipboard no program owns leaves the text as
it was; a right-button release over the toolbar opens the customise dialog."""

import sys
import time
import unittest

import pyatspi

from desktop import Desktop

BINARY = sys.argv.pop(1)


def find(accessible, role, name):
    """The first accessible below `accessible` with this role and name."""
    if accessible.getRole() == role and accessible.name == name:
        return accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            found = find(child, role, name)
            if found is not None:
                return found
    return None


def wait_for(condition, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()


def accessible(program, role, name):
    """The accessible of this role and name in the running `program`, once it has
    registered (a program closed before may still be listed for a while)."""
    def lookup():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            application = desktop.getChildAtIndex(i)
            if application is not None and application.get_process_id() == program.pid:
                return find(application, role, name)
        return None
    found = wait_for(lookup)
    if found is None:
        raise AssertionError(f"no accessible {name!r} in the program")
    return found


class Editing(unittest.TestCase):
    def test_cut_and_paste_through_the_edit_shortcuts(self):
        with Desktop() as desktop:
            program = desktop.start(BINARY)
            window = desktop.wait_window("Penwick - New Document")
            text = accessible(program, pyatspi.ROLE_TEXT, "txtNotepad").queryText()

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
            program = desktop.start(BINARY)
            window = desktop.wait_window("Penwick - New Document")
            field = accessible(program, pyatspi.ROLE_TEXT, "txtNotepad")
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
            program = desktop.start(BINARY)
            window = desktop.wait_window("Penwick - New Document")
            toolbar = accessible(program, pyatspi.ROLE_TOOL_BAR, "tbToolBar").queryComponent()
            x, y, width, height = toolbar.getExtents(pyatspi.DESKTOP_COORDS)
            # Beside the buttons, at the toolbar's right end.
            desktop.xdotool("mousemove", "--sync", x + width - 10, y + height // 2)
            desktop.xdotool("click", "3")
            dialog = desktop.wait_window("Customize Toolbar")

            desktop.close(dialog)
            desktop.wait_gone("Customize Toolbar")
            desktop.close(window)
            self.assertEqual(program.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
