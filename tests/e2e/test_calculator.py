"""Tools > Calculator in the real program: typed keys reach the calculator, its display
is read back through the accessibility interface, and it outlives the main window."""

import unittest

import pyatspi

from desktop import Desktop, MAIN_TITLE, find_accessible, program_under_test, wait_text

BINARY = program_under_test()


class Calculator(unittest.TestCase):
    def open_calculator(self, desktop, main):
        desktop.key(main, "alt+t")
        desktop.xdotool("key", "--delay", "60", "c")
        return desktop.wait_window("Tallybox")

    def test_typed_keys_show_and_the_calculator_outlives_the_main_window(self):
        with Desktop() as desktop:
            program, main = desktop.start_main(BINARY)
            calc = self.open_calculator(desktop, main)
            display = find_accessible(program.pid, pyatspi.ROLE_TEXT, "Display", window="Tallybox")
            self.assertEqual(wait_text(display, "0."), "0.")

            desktop.type(calc, "12+3")
            desktop.key(calc, "Return")
            self.assertEqual(wait_text(display, "15"), "15")
            desktop.type(calc, "x c7")  # a letter and a space change nothing, c clears
            self.assertEqual(wait_text(display, "7"), "7")

            desktop.close(main)
            desktop.wait_gone(MAIN_TITLE)
            self.assertIsNone(program.poll())
            self.assertEqual(desktop.wait_window("Tallybox"), calc)
            desktop.type(calc, "*6=")
            self.assertEqual(wait_text(display, "42"), "42")

            desktop.close(calc)
            self.assertEqual(program.wait(timeout=30), 0)

    def test_reopened_calculator_starts_over_but_keeps_the_last_answer(self):
        with Desktop() as desktop:
            program, main = desktop.start_main(BINARY)
            calc = self.open_calculator(desktop, main)
            display = find_accessible(program.pid, pyatspi.ROLE_TEXT, "Display", window="Tallybox")
            desktop.type(calc, "1+2=")
            self.assertEqual(wait_text(display, "3"), "3")

            desktop.close(calc)
            desktop.wait_gone("Tallybox")
            calc = self.open_calculator(desktop, main)
            self.assertEqual(wait_text(display, "0."), "0.")

            desktop.type(calc, "5/0=")
            box = desktop.wait_window("Penwick")
            self.assertIsNotNone(find_accessible(program.pid, name="Cant divide by zero.", window="Penwick"))
            desktop.key(box, "Return")
            desktop.wait_gone("Penwick")
            self.assertEqual(wait_text(display, "3"), "3")

            desktop.close(calc)
            desktop.close(main)
            self.assertEqual(program.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
