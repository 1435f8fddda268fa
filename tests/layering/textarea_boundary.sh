#!/bin/bash
# Keeps the text engine's types inside textarea/: outside it (and outside the
# engine's own tests, fuzz target and benchmarks) no source file may include a textarea/ header but TextBox.h,
# nor name the textarea namespace.
#
#   textarea_boundary.sh SOURCE_DIR   lists each offence and fails if there is one
#   textarea_boundary.sh --self-test  shows that planted offences are caught
set -u

check() {
    local src=${1%/}
    local status=0 file dir line header
    local -a engine_headers=()
    # Every header of textarea/ and its subfolders (the engine's of engine/) but TextBox.h.
    while IFS= read -r -d '' header; do
        header=${header##*/}
        [ "$header" = TextBox.h ] || engine_headers+=("$header")
    done < <(find "$src/textarea" -type f -name '*.h' -print0 2>/dev/null)

    # Build trees (a CMakeCache.txt marks them), the engine's own folders and its fuzz
    # target are skipped.
    while IFS= read -r -d '' file; do
        dir=${file%/*}
        while IFS= read -r line; do
            echo "${file#"$src"/}: $line"
            status=1
        done < <(
            grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]textarea/' "$file" |
                grep -vE '[<"]textarea/TextBox\.h[">]'
            grep -nE '\btextarea::|\bnamespace[[:space:]]+textarea\b' "$file"
            # An engine header reached by its bare name, unless this folder has its own.
            for header in "${engine_headers[@]}"; do
                [ -e "$dir/$header" ] && continue
                grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]${header//./\\.}[\">]" "$file"
            done
        )
    done < <(find "$src" \( -type d \( -name .git -o -path "$src/textarea" -o -path "$src/tests/textarea" -o -path "$src/bench/textarea" \
                 -o -exec test -e '{}/CMakeCache.txt' ';' \) -prune \) \
             -o -path "$src/tests/fuzz/fuzz_textengine.cpp" -prune \
             -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0)

    if [ "$status" -ne 0 ]; then
        echo "Only textarea/TextBox.h may be used outside textarea/; the engine's types stay inside." >&2
    fi
    return "$status"
}

self_test() {
    local failures=0
    tree=$(mktemp -d) || exit 1
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/textarea/engine" "$tree/app" "$tree/tests/textarea" "$tree/tests/fuzz" "$tree/build/app"
    touch "$tree/textarea/TextBox.h" "$tree/textarea/TextView.h" "$tree/textarea/engine/TextStorage.h" \
          "$tree/build/CMakeCache.txt"
    printf '#include "TextView.h"\n#include "TextStorage.h"\ntextarea::TextView *view;\n' > "$tree/textarea/TextBox.cpp"
    printf '#include "TextStorage.h"\n' > "$tree/textarea/engine/TextStorage.cpp"
    printf '#include "textarea/TextView.h"\n#include "textarea/engine/TextStorage.h"\n' > "$tree/tests/textarea/tst_textview.cpp"
    printf '#include "textarea/TextView.h"\n' > "$tree/build/app/generated.cpp"
    printf '#include "textarea/engine/TextStorage.h"\n' > "$tree/tests/fuzz/fuzz_textengine.cpp"
    printf '#include "textarea/TextBox.h"\n#include <QWidget>\n' > "$tree/app/frmMain.cpp"

    expect() { # expect pass|fail DESCRIPTION
        local outcome=pass
        check "$tree" > /dev/null 2>&1 || outcome=fail
        if [ "$outcome" != "$1" ]; then
            echo "self-test: $2: expected $1, got $outcome" >&2
            failures=$((failures + 1))
        fi
    }
    expect pass "TextBox.h used outside, the engine used inside"
    local plant
    for plant in '#include "textarea/TextView.h"' '# include <textarea/TextView.h>' \
                 '#include "textarea/NotYetWritten.h"' '#include "TextView.h"' \
                 '#include "textarea/engine/TextStorage.h"' '#include "TextStorage.h"' \
                 'textarea::TextView *view = nullptr;' 'using namespace textarea;'; do
        printf '%s\n' "$plant" > "$tree/app/Planted.h"
        expect fail "planted: $plant"
    done
    rm "$tree/app/Planted.h"
    printf '#include "textarea/TextView.h"\n' > "$tree/tests/fuzz/fuzz_settings.cpp"
    expect fail "planted in another fuzz target"
    rm "$tree/tests/fuzz/fuzz_settings.cpp"
    expect pass "the plants removed"
    [ "$failures" -eq 0 ] && echo "self-test passed"
    return $((failures > 0))
}

case "${1:-}" in
    --self-test) self_test ;;
    "") echo "usage: $0 SOURCE_DIR | --self-test" >&2; exit 2 ;;
    *) check "$1" ;;
esac
