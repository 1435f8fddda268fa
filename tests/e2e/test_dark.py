"""A dark desktop: the real program under the GTK theme's dark palette, as a Debian
desktop gives it. The toolbar's images and the About window's fixed-colour texts are
measured on the screen, pixel by pixel, against their backgrounds."""

import collections
import unittest

import pyatspi

from desktop import Desktop, MAIN_TITLE, find_accessible, program_under_test

BINARY = program_under_test()
ABOUT = "About Penwick"


def luminance(rgb):
    def linear(channel):
        channel /= 255
        return channel / 12.92 if channel <= 0.04045 else ((channel + 0.055) / 1.055) ** 2.4
    red, green, blue = map(linear, rgb)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(a, b):
    lighter, darker = sorted((luminance(a), luminance(b)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def measure(desktop, accessible):
    """The background (the commonest colour) of what the control draws, and each
    other pixel's contrast against it."""
    x, y, width, height = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pixels = [pixel for row in desktop.pixels(x, y, width, height) for pixel in row]
    background = collections.Counter(pixels).most_common(1)[0][0]
    return background, [contrast(pixel, background) for pixel in pixels if pixel != background]


class DarkDesktop(unittest.TestCase):
    def test_toolbar_images_and_fixed_colour_texts_read_on_the_dark_theme(self):
        with Desktop() as desktop:
            desktop.env["QT_QPA_PLATFORMTHEME"] = "gtk3"
            desktop.env["GTK_THEME"] = "Adwaita:dark"
            program, main = desktop.start_main(BINARY)

            toolbar = find_accessible(program.pid, pyatspi.ROLE_TOOL_BAR, "Toolbar", window=MAIN_TITLE)
            background, _ = measure(desktop, toolbar)
            self.assertLess(luminance(background), 0.1, "the GTK theme gave no dark palette")
            for tip in ("New", "Open", "Save", "Print", "Cut", "Copy", "Paste", "Spell Check",
                        "Align Left", "Center", "Align Right"):
                button = find_accessible(program.pid, None, tip, window=MAIN_TITLE)
                _, contrasts = measure(desktop, button)
                strong = sum(ratio >= 3 for ratio in contrasts)
                self.assertGreaterEqual(strong, 20, f"{tip}: {strong} pixels at 3:1")

            desktop.key(main, "alt+h", "a")
            about = desktop.wait_window(ABOUT)
            texts = [find_accessible(program.pid, pyatspi.ROLE_LABEL, "Penwick", window=ABOUT)]
            texts += [find_accessible(program.pid, pyatspi.ROLE_LINK, name, window=ABOUT)
                      for name in ("Click here to go to the penwick website", "Contact address")]
            dialog = find_accessible(program.pid, pyatspi.ROLE_DIALOG, ABOUT)
            texts.append(pyatspi.findDescendant(
                dialog, lambda node: node is not None and node.name.startswith("Penwick is a small")))
            for text in texts:
                _, contrasts = measure(desktop, text)
                self.assertGreaterEqual(max(contrasts), 4.5, text.name)

            desktop.key(about, "Escape")
            desktop.wait_gone(ABOUT)
            desktop.close(main)
            self.assertEqual(program.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
