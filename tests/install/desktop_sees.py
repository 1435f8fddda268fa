"""What GIO, the desktop's application lookup, makes of the installed launcher:
it is listed, starts the binary given, and is offered for no file type."""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

APP_ID = "io.github.penwick.Penwick.desktop"
binary = sys.argv[1]
failures = []

try:
    info = Gio.DesktopAppInfo.new(APP_ID)
except TypeError:  # no such entry, or one whose program GIO cannot find
    info = None
if info is None or APP_ID not in [app.get_id() for app in Gio.AppInfo.get_all()]:
    failures.append("GIO does not list the launcher")
else:
    # The command line as GIO splits it to start the program (Exec's quoting is the shell's).
    command = GLib.shell_parse_argv(info.get_commandline())[1]
    if command != [binary]:
        failures.append(f"the launcher starts {command!r}, not {binary!r}")
    if not info.should_show():
        failures.append("the launcher is hidden")
for mime_type in ("text/plain", "text/x-csrc", "application/octet-stream"):
    if APP_ID in [app.get_id() for app in Gio.AppInfo.get_all_for_type(mime_type)]:
        failures.append(f"the launcher is offered for {mime_type}")
    default = Gio.AppInfo.get_default_for_type(mime_type, False)
    if default is not None and default.get_id() == APP_ID:
        failures.append(f"the launcher opens {mime_type} files")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
