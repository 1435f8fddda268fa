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

status=0
"$here/check_tree.sh" "$prefix" || status=1
# Nothing lands outside the prefix's usual folders.
unexpected=$(cd "$prefix" && find . -type f | grep -v -E '^\./(bin|share)/' || true)
[ -z "$unexpected" ] || { echo "unexpected files: $unexpected"; status=1; }

# A prefix with a blank in it is quoted in Exec.
"$here/check_tree.sh" "$scratch/Pen wick" >/dev/null 2>&1 && { echo "a tree was found where none was installed"; status=1; }
cmake --install "$build" --prefix "$scratch/Pen wick" > /dev/null
"$here/check_tree.sh" "$scratch/Pen wick" || status=1
# A staged install (DESTDIR) names the binary where it will run from, not the stage.
DESTDIR="$scratch/stage" cmake --install "$build" --prefix /opt/penwick > /dev/null
"$here/check_tree.sh" /opt/penwick "$scratch/stage" || status=1

[ $status -eq 0 ] && echo "installed tree: every file there and valid, in place, with a blank in its path and staged"
exit $status
