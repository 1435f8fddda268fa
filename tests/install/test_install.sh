#!/usr/bin/env bash
# Installs the build into temporary prefixes and checks the installed tree, and what
# the desktop (GIO) makes of its launcher.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null

expected=(
    bin/penwick
    share/applications/io.github.penwick.Penwick.desktop
    share/metainfo/io.github.penwick.Penwick.metainfo.xml
    share/icons/hicolor/scalable/apps/io.github.penwick.Penwick.svg
    share/icons/hicolor/32x32/apps/io.github.penwick.Penwick.png
)
status=0
for file in "${expected[@]}"; do
    if [ ! -s "$prefix/$file" ]; then
        echo "missing from the installed tree: $file"
        status=1
    fi
done
[ -x "$prefix/bin/penwick" ] || { echo "bin/penwick is not executable"; status=1; }
# Nothing lands outside the prefix's usual folders.
unexpected=$(cd "$prefix" && find . -type f | grep -v -E '^\./(bin|share)/' || true)
[ -z "$unexpected" ] || { echo "unexpected files: $unexpected"; status=1; }

entry=share/applications/io.github.penwick.Penwick.desktop
desktop-file-validate "$prefix/$entry" || status=1
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.penwick.Penwick.metainfo.xml" || status=1
file "$prefix/share/icons/hicolor/32x32/apps/io.github.penwick.Penwick.png" | grep -q '32 x 32' || { echo "the PNG icon is not 32 x 32"; status=1; }

# The desktop as a session without the prefix's bin/ on its PATH sees it (GIO hides an
# entry whose program it cannot find): it lists the launcher, which starts the installed
# binary and is offered for no file type (GIO reads file types from the cache that
# desktops and package managers build with update-desktop-database).
desktop_sees() {
    update-desktop-database "$1/share/applications"
    env -i HOME="$scratch/home" PATH=/usr/bin:/bin XDG_DATA_HOME="$1/share" XDG_DATA_DIRS=/usr/share \
        XDG_CONFIG_HOME="$scratch/home/config" /usr/bin/python3 "$here/desktop_sees.py" "$1/bin/penwick"
}
desktop_sees "$prefix" || status=1
# A prefix with a blank in it is quoted in Exec.
spaced="$scratch/Pen wick"
cmake --install "$build" --prefix "$spaced" > /dev/null
desktop-file-validate "$spaced/$entry" || status=1
desktop_sees "$spaced" || status=1
# A staged install (DESTDIR) names the binary where it will run from, not the stage.
DESTDIR="$scratch/stage" cmake --install "$build" --prefix /opt/penwick > /dev/null
grep -qx 'Exec=/opt/penwick/bin/penwick' "$scratch/stage/opt/penwick/$entry" \
    || { echo "the staged entry's Exec is not /opt/penwick/bin/penwick"; status=1; }

[ $status -eq 0 ] && echo "installed tree: ${#expected[@]} files, all valid"
exit $status
