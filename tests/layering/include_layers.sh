#!/bin/bash
# Keeps the libraries' includes pointing one way, as their links do:
#   platform/                  nothing of ours but platform/
#   the platform's text        nothing of ours but itself (platform/StoredText.*,
#                              Utf8Scan.*, ParallelRead.*: the stored form of the text,
#                              its converters and the scan of a file's bytes)
#   the calculator engine      nothing of ours but the engine (calculator/ without BasicCalc)
#   calculator/BasicCalc.*     the engine and platform/
#   help/                      help/ and platform/
#   textarea/engine/           the engine and the platform's text
#   textarea/                  textarea/ (the engine too) and the platform's text, and
#                              the rest of platform/ only from TextBox.*
# app/ and main.cpp may include every library; no library includes app/. An include
# is ours when it names a file beside the including one or below it ("engine/Utf8.h"),
# by a relative path, or one of the source folders by its root-relative spelling.
# The text engine and the platform's text link QtCore alone: of Qt they include only
# the headers of QtCore (found in QTCORE_DIR), never one of Gui or Widgets.
#
#   include_layers.sh SOURCE_DIR QTCORE_DIR   lists each offence and fails if there is one
#   include_layers.sh --self-test             shows that planted offences are caught
set -u

folders='platform|textarea|calculator|help|app'

# The layer a source file belongs to, or nothing for a file no rule covers.
layer_of() { # layer_of ROOT-RELATIVE-PATH
    case "$1" in
        platform/StoredText.* | platform/Utf8Scan.* | platform/ParallelRead.*) echo platform-text ;;
        platform/*) echo platform ;;
        calculator/BasicCalc.*) echo calculator-window ;;
        calculator/*) echo calculator-engine ;;
        help/*) echo help ;;
        textarea/engine/*) echo engine ;;
        textarea/TextBox.*) echo textbox ;;
        textarea/*) echo textarea ;;
    esac
}

# Whether a file of LAYER may include the header at ROOT-RELATIVE-PATH of ours.
allowed() { # allowed LAYER HEADER
    local target
    target=$(layer_of "$2")
    case "$1:$target" in
        platform:platform | platform:platform-text | platform-text:platform-text) return 0 ;;
        calculator-engine:calculator-engine) return 0 ;;
        calculator-window:calculator-engine | calculator-window:calculator-window) return 0 ;;
        calculator-window:platform | calculator-window:platform-text) return 0 ;;
        help:help | help:platform | help:platform-text) return 0 ;;
        engine:engine | engine:platform-text) return 0 ;;
        textarea:textarea | textarea:textbox | textarea:engine | textarea:platform-text) return 0 ;;
        textbox:textarea | textbox:textbox | textbox:engine | textbox:platform | textbox:platform-text) return 0 ;;
    esac
    return 1
}

# Whether LAYER links QtCore alone, so that it may include no Qt header beyond QtCore's.
qt_core_alone() { # qt_core_alone LAYER
    [ "$1" = engine ] || [ "$1" = platform-text ]
}

# Whether NAME, an include that is not ours, is a Qt header outside QtCore: a module's
# header (<QtGui/QFont>, <QtWidgets>) or a class or file header (<QFont>, <qfont.h>)
# that QTCORE_DIR does not hold.
outside_qt_core() { # outside_qt_core NAME QTCORE_DIR
    case "$1" in
        QtCore/*) [ ! -e "$2/${1#QtCore/}" ]; return ;;
        Qt*/*) return 0 ;;
    esac
    [[ "$1" =~ ^(Q[A-Za-z0-9_]*|q[a-z0-9_]*\.h)$ ]] || return 1
    [ ! -e "$2/$1" ]
}

check() { # check SOURCE_DIR QTCORE_DIR
    local src=${1%/} qtcore=$2
    if [ ! -e "$qtcore/QString" ]; then
        echo "$qtcore holds no QtCore headers" >&2
        return 2
    fi
    local status=0 file relative dir layer number line name header
    while IFS= read -r -d '' file; do
        relative=${file#"$src"/}
        layer=$(layer_of "$relative")
        [ -n "$layer" ] || continue
        dir=${relative%/*}
        while IFS=: read -r number line; do
            name=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*)[">].*/\1/' <<<"$line")
            if [ -e "$src/$dir/$name" ]; then
                header=$(realpath -m --relative-to="$src" "$src/$dir/$name")
            elif [[ "$name" == */* && ! "$name" =~ ^\.\.?/ ]]; then
                header=$name
            else
                header=
            fi
            if [[ ! "$header" =~ ^($folders)/ ]]; then
                # Qt, the standard library or another outside header
                if qt_core_alone "$layer" && outside_qt_core "$name" "$qtcore"; then
                    echo "$relative:$number: $line (not a QtCore header)"
                    status=1
                fi
                continue
            fi
            if ! allowed "$layer" "$header"; then
                echo "$relative:$number: $line"
                status=1
            fi
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file")
    done < <(find "$src" -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) \
                  -regextype posix-extended -regex "$src/($folders)/.*" -print0)

    if [ "$status" -ne 0 ]; then
        echo "A library includes only what it links: platform and the calculator engine nothing above" \
             "them, help and the calculator window platform, the text engine itself and the platform's text" \
             "(the stored text's converters and scan) with Qt's QtCore headers only, the rest of the text area" \
             "the engine and platform from TextBox, none app/." >&2
    fi
    return "$status"
}

self_test() {
    local failures=0
    tree=$(mktemp -d) || exit 1
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/platform" "$tree/textarea/engine" "$tree/calculator" "$tree/help" "$tree/app" "$tree/qtcore"
    touch "$tree/platform/Error.h" "$tree/platform/StoredText.h" "$tree/platform/Utf8Scan.h" \
          "$tree/platform/ParallelRead.h" "$tree/textarea/TextBox.h" "$tree/textarea/TextView.h" \
          "$tree/textarea/engine/TextStorage.h" "$tree/calculator/CalculatorEngine.h" "$tree/calculator/BasicCalc.h" \
          "$tree/help/Form1.h" "$tree/app/frmMain.h" \
          "$tree/qtcore/QString" "$tree/qtcore/qstring.h" "$tree/qtcore/QObject" "$tree/qtcore/QtGlobal" \
          "$tree/qtcore/QByteArrayView"
    printf '#include "Error.h"\n#include "StoredText.h"\n#include <QString>\n' > "$tree/platform/Clock.cpp"
    printf '#include "Utf8Scan.h"\n#include "ParallelRead.h"\n#include "StoredText.h"\n#include <QByteArrayView>\n#include <thread>\n' \
        > "$tree/platform/Utf8Scan.cpp"
    printf '#include "TextStorage.h"\n#include "platform/Utf8Scan.h"\n#include "platform/StoredText.h"\n' \
        > "$tree/textarea/engine/TextStorage.cpp"
    printf '#include <QString>\n#include <QtCore/QObject>\n#include <qstring.h>\n#include <QtGlobal>\n#include <queue>\n' \
        >> "$tree/textarea/engine/TextStorage.cpp"
    printf '#include "CalculatorEngine.h"\n#include <string>\n' > "$tree/calculator/CalculatorEngine.cpp"
    printf '#include "BasicCalc.h"\n#include "calculator/CalculatorEngine.h"\n#include "platform/Error.h"\n' \
        > "$tree/calculator/BasicCalc.cpp"
    printf '#include "Form1.h"\n#include "platform/Error.h"\n#include "platform/StoredText.h"\n' > "$tree/help/Form1.cpp"
    printf '#include "TextBox.h"\n#include "TextView.h"\n#include "platform/Error.h"\n' > "$tree/textarea/TextBox.cpp"
    printf '#include "TextView.h"\n#include "TextStorage.h"\n#include "textarea/engine/TextStorage.h"\n#include <QWidget>\n' \
        > "$tree/textarea/TextView.cpp"
    printf '#include "engine/TextStorage.h"\n#include "platform/StoredText.h"\n' > "$tree/textarea/ViewLayout.h"
    printf '#include "frmMain.h"\n#include "help/Form1.h"\n#include "calculator/BasicCalc.h"\n#include "textarea/TextBox.h"\n' \
        > "$tree/app/frmMain.cpp"

    expect() { # expect pass|fail DESCRIPTION
        local outcome=pass
        check "$tree" "$tree/qtcore" > /dev/null 2>&1 || outcome=fail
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
textarea/ViewLayout.h|#include "platform/Error.h"
textarea/TextView.cpp|#include "help/Form1.h"
textarea/TextBox.h|#include "app/frmMain.h"
textarea/engine/TextStorage.cpp|#include "textarea/TextView.h"
textarea/engine/TextStorage.h|#include "../TextBox.h"
textarea/engine/TextStorage.h|#include "platform/Error.h"
textarea/engine/Planted.cpp|#include "help/Form1.h"
platform/StoredText.h|#include "Error.h"
platform/Utf8Scan.cpp|#include "textarea/engine/TextStorage.h"
textarea/engine/TextStorage.cpp|#include <QWidget>
textarea/engine/TextStorage.h|#include <QFont>
textarea/engine/TextStorage.cpp|# include <QTextLayout>
textarea/engine/TextStorage.cpp|#include <QtGui/QTextLayout>
textarea/engine/TextStorage.cpp|#include <QtWidgets>
textarea/engine/TextStorage.cpp|#include <qpainter.h>
textarea/engine/TextStorage.cpp|#include "QPainter"
platform/Utf8Scan.cpp|#include <QGuiApplication>
platform/StoredText.h|#include <QtGui/qfont.h>
EOF
    expect pass "the plants removed"
    [ "$failures" -eq 0 ] && echo "self-test passed"
    return $((failures > 0))
}

case "${1:-}" in
    --self-test) self_test ;;
    "") echo "usage: $0 SOURCE_DIR QTCORE_DIR | --self-test" >&2; exit 2 ;;
    *) check "$1" "${2:?usage: $0 SOURCE_DIR QTCORE_DIR | --self-test}" ;;
esac
