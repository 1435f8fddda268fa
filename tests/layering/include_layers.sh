#!/bin/bash
# Keeps the libraries' includes pointing one way, as their links do:
#   platform/                  nothing of ours but platform/
#   the calculator engine      nothing of ours but the engine (calculator/ without BasicCalc)
#   calculator/BasicCalc.*     the engine and platform/
#   help/                      help/ and platform/
#   textarea/                  textarea/, platform/StoredText.h and platform/Utf8Scan.h
#                              (the stored form of the text, its converters and the scan
#                              of a file's bytes), and platform/ only from TextBox.*
# app/ and main.cpp may include every library; no library includes app/. An include
# is ours when it names one of the source folders, by its root-relative spelling, by
# a relative path, or by a bare name found beside the including file.
#
#   include_layers.sh SOURCE_DIR   lists each offence and fails if there is one
#   include_layers.sh --self-test  shows that planted offences are caught
set -u

folders='platform|textarea|calculator|help|app'

# The layer a source file belongs to, or nothing for a file no rule covers.
layer_of() { # layer_of ROOT-RELATIVE-PATH
    case "$1" in
        platform/*) echo platform ;;
        calculator/BasicCalc.*) echo calculator-window ;;
        calculator/*) echo calculator-engine ;;
        help/*) echo help ;;
        textarea/TextBox.*) echo textbox ;;
        textarea/*) echo textarea ;;
    esac
}

# Whether a file of LAYER may include the header at ROOT-RELATIVE-PATH of ours.
allowed() { # allowed LAYER HEADER
    local target
    target=$(layer_of "$2")
    [ "$1:$2" = textarea:platform/StoredText.h ] && return 0
    [ "$1:$2" = textarea:platform/Utf8Scan.h ] && return 0
    case "$1:$target" in
        platform:platform) return 0 ;;
        calculator-engine:calculator-engine) return 0 ;;
        calculator-window:calculator-engine | calculator-window:calculator-window | calculator-window:platform) return 0 ;;
        help:help | help:platform) return 0 ;;
        textarea:textarea | textarea:textbox | textbox:textarea | textbox:textbox | textbox:platform) return 0 ;;
    esac
    return 1
}

check() {
    local src=${1%/}
    local status=0 file relative dir layer number line name header
    while IFS= read -r -d '' file; do
        relative=${file#"$src"/}
        layer=$(layer_of "$relative")
        [ -n "$layer" ] || continue
        dir=${relative%/*}
        while IFS=: read -r number line; do
            name=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*)[">].*/\1/' <<<"$line")
            if [[ "$name" == */* && ! "$name" =~ ^\.\.?/ ]]; then
                header=$name
            elif [ -e "$src/$dir/$name" ]; then
                header=$(realpath -m --relative-to="$src" "$src/$dir/$name")
            else
                continue # Qt, the standard library or another outside header
            fi
            [[ "$header" =~ ^($folders)/ ]] || continue
            if ! allowed "$layer" "$header"; then
                echo "$relative:$number: $line"
                status=1
            fi
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file")
    done < <(find "$src" -mindepth 2 -maxdepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) \
                  -regextype posix-extended -regex "$src/($folders)/[^/]*" -print0)

    if [ "$status" -ne 0 ]; then
        echo "A library includes only what it links: platform and the calculator engine nothing above" \
             "them, help and the calculator window platform, the text area platform from TextBox (and the stored text's converters and scan), none app/." >&2
    fi
    return "$status"
}

self_test() {
    local failures=0
    tree=$(mktemp -d) || exit 1
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/platform" "$tree/textarea" "$tree/calculator" "$tree/help" "$tree/app"
    touch "$tree/platform/Error.h" "$tree/platform/StoredText.h" "$tree/textarea/TextBox.h" "$tree/textarea/TextView.h" \
          "$tree/calculator/CalculatorEngine.h" "$tree/calculator/BasicCalc.h" "$tree/help/Form1.h" \
          "$tree/app/frmMain.h"
    printf '#include "Error.h"\n#include <QString>\n' > "$tree/platform/Clock.cpp"
    printf '#include "CalculatorEngine.h"\n#include <string>\n' > "$tree/calculator/CalculatorEngine.cpp"
    printf '#include "BasicCalc.h"\n#include "calculator/CalculatorEngine.h"\n#include "platform/Error.h"\n' \
        > "$tree/calculator/BasicCalc.cpp"
    printf '#include "Form1.h"\n#include "platform/Error.h"\n' > "$tree/help/Form1.cpp"
    printf '#include "TextBox.h"\n#include "TextView.h"\n#include "platform/Error.h"\n' > "$tree/textarea/TextBox.cpp"
    printf '#include "TextView.h"\n#include <QWidget>\n' > "$tree/textarea/TextView.cpp"
    printf '#include "platform/StoredText.h"\n' > "$tree/textarea/Utf8.h"
    printf '#include "frmMain.h"\n#include "help/Form1.h"\n#include "calculator/BasicCalc.h"\n#include "textarea/TextBox.h"\n' \
        > "$tree/app/frmMain.cpp"

    expect() { # expect pass|fail DESCRIPTION
        local outcome=pass
        check "$tree" > /dev/null 2>&1 || outcome=fail
        if [ "$outcome" != "$1" ]; then
            echo "self-test: $2: expected $1, got $outcome" >&2
            failures=$((failures + 1))
        fi
    }
    expect pass "every library including what it may"
    local plant
    while IFS='|' read -r file plant; do
        # The plant is added to the file, which is put back as it was afterwards.
        cp "$tree/$file" "$tree/saved" 2>/dev/null || : > "$tree/saved"
        printf '%s\n' "$plant" >> "$tree/$file"
        expect fail "planted in $file: $plant"
        mv "$tree/saved" "$tree/$file"
    done <<'EOF'
platform/Planted.cpp|#include "app/frmMain.h"
platform/Planted.h|# include <textarea/TextBox.h>
platform/Planted.cpp|#include "../help/Form1.h"
calculator/NumberText.cpp|#include "platform/Error.h"
calculator/NumberText.cpp|#include "BasicCalc.h"
calculator/BasicCalc.h|#include "help/Form1.h"
help/Planted.cpp|#include "calculator/CalculatorEngine.h"
help/Planted.cpp|#include "app/NotYetWritten.h"
textarea/TextView.cpp|#include "platform/Error.h"
textarea/Utf8.h|#include "platform/Error.h"
textarea/TextView.cpp|#include "help/Form1.h"
textarea/TextBox.h|#include "app/frmMain.h"
EOF
    expect pass "the plants removed"
    [ "$failures" -eq 0 ] && echo "self-test passed"
    return $((failures > 0))
}

case "${1:-}" in
    --self-test) self_test ;;
    "") echo "usage: $0 SOURCE_DIR | --self-test" >&2; exit 2 ;;
    *) check "$1" ;;
esac
