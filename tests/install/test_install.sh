#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed tree.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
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

desktop-file-validate "$prefix/share/applications/io.github.penwick.Penwick.desktop" || status=1
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.penwick.Penwick.metainfo.xml" || status=1
grep -qx 'Exec=penwick' "$prefix/share/applications/io.github.penwick.Penwick.desktop" || { echo "Exec is not penwick"; status=1; }
file "$prefix/share/icons/hicolor/32x32/apps/io.github.penwick.Penwick.png" | grep -q '32 x 32' || { echo "the PNG icon is not 32 x 32"; status=1; }

[ $status -eq 0 ] && echo "installed tree: ${#expected[@]} files, all valid"
exit $status
