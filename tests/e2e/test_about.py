"""Help > About and Help > Help in the real program: the About window over the main
window, its links and System Info, Esc, and the help window outliving the main window."""

import os
import unittest

import pyatspi

from desktop import Desktop, MAIN_TITLE, centre, find_accessible, find_window, program_under_test, wait_for

BINARY = program_under_test()


def pixels(twips):
    """Twips at the desktop's 96 DPI."""
    return round(twips / 15)


class AboutWindow(unittest.TestCase):
    def test_help_about_shows_the_about_window_and_esc_closes_it(self):
        with Desktop() as desktop:
            ran = os.path.join(desktop.home, "hardinfo.ran")
            desktop.install_program("hardinfo", f'touch "{ran}"\n')
            program, main = desktop.start_main(BINARY)

            desktop.key(main, "alt+h", "a")
            about = desktop.wait_window("About Penwick")
            x, y, width, height = desktop.geometry(about)
            self.assertEqual((width, height), (pixels(5865), pixels(3630)))
            main_centre, about_centre = centre(desktop.geometry(main)), centre((x, y, width, height))
            self.assertLessEqual(abs(main_centre[0] - about_centre[0]), 1)
            self.assertLessEqual(abs(main_centre[1] - about_centre[1]), 1)

            # The links hand their addresses to the desktop's opener.
            desktop.click(about, pixels(360) + 10, pixels(3000) + pixels(255) // 2)
            self.assertTrue(wait_for(lambda: desktop.opened_links() == ["https://penwick.dev"]),
                            desktop.opened_links())
            desktop.click(about, pixels(360) + 10, pixels(2640) + pixels(255) // 2)
            self.assertTrue(wait_for(lambda: len(desktop.opened_links()) == 2), desktop.opened_links())
            self.assertEqual(desktop.opened_links()[1], "mailto:mail@penwick.dev?subject=penwick")

            # System Info... starts the system-information program found on the PATH.
            desktop.click(about, pixels(4260) + 20, pixels(3075) + pixels(345) // 2)
            self.assertTrue(wait_for(lambda: os.path.exists(ran)))

            desktop.key(about, "Escape")
            desktop.wait_gone("About Penwick")
            self.assertIsNone(program.poll())
            desktop.close(desktop.wait_window(MAIN_TITLE))
            self.assertEqual(program.wait(timeout=30), 0)

    def test_the_help_window_keeps_the_program_running_until_it_closes(self):
        with Desktop() as desktop:
            program, main = desktop.start_main(BINARY)
            desktop.key(main, "alt+h", "h")
            help_window = desktop.wait_window("Penwick Help")
            self.assertEqual(desktop.geometry(help_window)[2:], (pixels(4680), pixels(1260)))

            desktop.close(main)
            desktop.wait_gone(MAIN_TITLE)
            self.assertEqual(desktop.wait_window("Penwick Help", timeout=5), help_window)
            self.assertIsNone(program.poll())

            desktop.close(help_window)
            self.assertEqual(program.wait(timeout=30), 0)


class ScreenReaders(unittest.TestCase):
    def test_windows_go_by_their_titles_and_the_links_answer_the_keyboard(self):
        with Desktop() as desktop:
            program, main = desktop.start_main(BINARY)
            self.assertEqual(find_window(program.pid, MAIN_TITLE).getRole(), pyatspi.ROLE_FRAME)

            desktop.key(main, "alt+h", "h")
            help_window = desktop.wait_window("Penwick Help")
            self.assertEqual(find_window(program.pid, "Penwick Help").getRole(), pyatspi.ROLE_FRAME)
            # The address is a link, and its Press action opens it, as a screen reader's user does.
            address = find_accessible(program.pid, pyatspi.ROLE_LINK, "mail@penwick.dev", window="Penwick Help")
            action = address.queryAction()
            press = [action.getName(i) for i in range(action.nActions)].index("Press")
            action.doAction(press)
            self.assertTrue(wait_for(lambda: desktop.opened_links() == ["mailto:mail@penwick.dev?subject=penwick"]),
                            desktop.opened_links())
            desktop.close(help_window)
            desktop.wait_gone("Penwick Help")

            desktop.key(main, "alt+h", "a")
            about = desktop.wait_window("About Penwick")
            self.assertEqual(find_window(program.pid, "About Penwick").getRole(), pyatspi.ROLE_DIALOG)
            for text in ("Penwick", "Version 2.00"):
                find_accessible(program.pid, pyatspi.ROLE_LABEL, text, window="About Penwick")
            find_accessible(program.pid, pyatspi.ROLE_LINK, "Click here to go to the penwick website",
                            window="About Penwick")
            find_accessible(program.pid, pyatspi.ROLE_LINK, "Contact address", window="About Penwick")

            # OK, System Info..., then the mail address and the website link.
            desktop.key(about, "Tab", "Tab", "Tab", "Return")
            self.assertTrue(wait_for(lambda: desktop.opened_links()[1:] == ["https://penwick.dev"]),
                            desktop.opened_links())
            desktop.key(about, "shift+Tab", "space")
            self.assertTrue(wait_for(lambda: len(desktop.opened_links()) == 3), desktop.opened_links())
            self.assertEqual(desktop.opened_links()[2], "mailto:mail@penwick.dev?subject=penwick")
            self.assertIsNone(program.poll())

            desktop.key(about, "Escape")
            desktop.wait_gone("About Penwick")
            desktop.close(desktop.wait_window(MAIN_TITLE))
            self.assertEqual(program.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
