#!/bin/sh
# The private bus of the tests can start the services it was given and nothing else,
# whatever the machine has installed.
set -eu
names=$("$(dirname "$0")/private-bus" --service org.a11y.Bus -- dbus-send --session --print-reply \
    --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.ListActivatableNames \
    | sed -n 's/^ *string "\(.*\)"$/\1/p' | sort | tr '\n' ' ')
if [ "$names" != "org.a11y.Bus org.freedesktop.DBus " ]; then
    echo "the private bus can start: $names" >&2
    exit 1
fi
echo "the private bus can start: $names"
