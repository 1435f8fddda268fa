#!/usr/bin/env bash
# Checks an installed tree: the files a desktop needs are there and valid, the launcher
# starts the binary where it is installed, and (for a tree in place) what the desktop
# (GIO) makes of the launcher.
#   check_tree.sh PREFIX [STAGE]
# PREFIX is where the program runs from; STAGE, if given, is a folder the tree is
# staged in (an unpacked package), so the files are read from STAGE/PREFIX.
set -euo pipefail
prefix=$1
stage=${2:-}
tree=$stage$prefix
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

expected=(
    bin/penwick
    share/applications/io.github.penwick.Penwick.desktop
    share/metainfo/io.github.penwick.Penwick.metainfo.xml
    share/icons/hicolor/scalable/apps/io.github.penwick.Penwick.svg
    share/icons/hicolor/32x32/apps/io.github.penwick.Penwick.png
)
status=0
for file in "${expected[@]}"; do
    if [ ! -s "$tree/$file" ]; then
        echo "missing from the installed tree: $file"
        status=1
    fi
done
[ -x "$tree/bin/penwick" ] || { echo "bin/penwick is not executable"; status=1; }

entry=share/applications/io.github.penwick.Penwick.desktop
desktop-file-validate "$tree/$entry" || status=1
appstreamcli validate --no-net "$tree/share/metainfo/io.github.penwick.Penwick.metainfo.xml" || status=1
file "$tree/share/icons/hicolor/32x32/apps/io.github.penwick.Penwick.png" | grep -q '32 x 32' \
    || { echo "the PNG icon is not 32 x 32"; status=1; }

if [ -n "$stage" ]; then
    # Staged: the launcher names the binary where it will run from, not the stage.
    exec_line=$(grep '^Exec=' "$tree/$entry" || true)
    [ "$exec_line" = "Exec=$prefix/bin/penwick" ] \
        || { echo "the staged entry's $exec_line is not Exec=$prefix/bin/penwick"; status=1; }
else
    # A session without the prefix's bin/ on its PATH sees it (GIO hides an entry whose
    # program it cannot find): it lists the launcher, which starts the installed binary
    # and is offered for no file type (GIO reads file types from the cache that desktops
    # and package managers build with update-desktop-database).
    update-desktop-database "$prefix/share/applications"
    env -i HOME="$scratch/home" PATH=/usr/bin:/bin XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS=/usr/share \
        XDG_CONFIG_HOME="$scratch/home/config" /usr/bin/python3 "$here/desktop_sees.py" "$prefix/bin/penwick" \
        || status=1
fi
exit $status
