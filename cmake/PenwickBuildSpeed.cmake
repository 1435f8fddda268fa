# Shorter builds. Parsing Qt's headers is most of the compile time, so the Qt headers
# the sources use are precompiled once, in a target of their own that compiles nothing
# else (so the header is made at the start, side by side with the first sources), and
# the libraries, tests and benchmarks reuse it. QtTest stays out: its macros name each
# test's folder, which would make the header fit the tests of one folder only.
#   penwick_speed_up(<target> [TESTING] [OWN_HEADER] [QT_CORE])
# Call it after the target's target_link_libraries and source properties. A target that
# links none of the Qt widgets, directly or through the project's libraries (the
# calculator engine and its tests), is left without it, and so is a source with
# compile options of its own (GCC may fail on a header made at another optimisation).
# QT_CORE: a library that links QtCore alone (the text engine). It reuses a second
# header, of QtCore's headers only, so none of its sources can lean on a Gui or Widgets
# header; so does a target that links no other library of ours (the engine's tests).
# TESTING: test code (tests, fakes, fixtures, benchmarks), built with line tables only
# in place of full debug information; backtraces and sanitizer reports still name file
# and line.
# OWN_HEADER: the target compiles with flags of its own that change what the Qt headers
# say (as -pthread defines _REENTRANT), so it precompiles a header of its own: the
# shared one would be refused, and the time it saves lost.
# GCC takes a shared header whose macros differ only where the header does not look;
# clang refuses it, so other compilers go without.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(penwick_pch_default ON)
else()
    set(penwick_pch_default OFF)
endif()
option(PENWICK_PRECOMPILE_HEADERS "Precompile the Qt headers" ${penwick_pch_default})

# The Qt headers most sources include; one missing here only costs time. The QtCore
# ones first: they make the header of the targets that link QtCore alone.
set(penwick_pch_qt_core
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QEvent> <QFile>
    <QFileInfo> <QHash> <QList> <QLocale> <QObject> <QPointer> <QProcess>
    <QRandomGenerator> <QSettings> <QSignalBlocker> <QSize> <QStandardPaths> <QString>
    <QStringList> <QStringView> <QTemporaryDir> <QTextBoundaryFinder> <QTimer>)
set(penwick_pch_qt ${penwick_pch_qt_core}
    <QAccessible> <QAccessibleWidget> <QAction> <QApplication> <QClipboard>
    <QCloseEvent> <QColor> <QDialog> <QFont> <QFontMetricsF> <QGridLayout>
    <QGuiApplication> <QIcon> <QInputMethodEvent> <QKeyEvent> <QLabel>
    <QLineEdit> <QListWidget> <QMenu> <QMimeData> <QMouseEvent>
    <QPainter> <QPalette> <QPushButton> <QScreen> <QScrollBar> <QStyle> <QStyleHints>
    <QTextCharFormat> <QTextLayout> <QVBoxLayout> <QWidget>)

function(penwick_test_debug_info target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        # Comes after the configuration's -g, and the last one wins.
        target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
    endif()
endfunction()

# The target that precompiles a shared header, made on first use: penwick_pch of
# every header above for the widgets, penwick_pch_core of the QtCore ones.
function(penwick_pch_target out qt)
    if(qt STREQUAL "Core")
        set(name penwick_pch_core)
        set(headers ${penwick_pch_qt_core})
    else()
        set(name penwick_pch)
        set(headers ${penwick_pch_qt})
    endif()
    if(NOT TARGET ${name})
        file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${name}.cpp CONTENT "")
        add_library(${name} OBJECT ${PROJECT_BINARY_DIR}/${name}.cpp)
        set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        target_link_libraries(${name} PRIVATE Qt6::${qt})
        target_precompile_headers(${name} PRIVATE ${headers})
    endif()
    set(${out} ${name} PARENT_SCOPE)
endfunction()

function(penwick_speed_up target)
    cmake_parse_arguments(ARG "TESTING;OWN_HEADER;QT_CORE" "" "" ${ARGN})
    if(ARG_TESTING)
        penwick_test_debug_info(${target})
    endif()
    if(ARG_QT_CORE)
        set_property(GLOBAL APPEND PROPERTY PENWICK_QT_CORE_TARGETS ${target})
    endif()
    if(NOT PENWICK_PRECOMPILE_HEADERS)
        return()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    list(FILTER links INCLUDE REGEX "^(penwick_|Qt6::Widgets$)")
    list(REMOVE_ITEM links penwick_calculator_engine)
    if(NOT links AND NOT ARG_QT_CORE)
        return()
    endif()
    # Linking only libraries of QtCore alone, the target takes their header.
    get_property(core_targets GLOBAL PROPERTY PENWICK_QT_CORE_TARGETS)
    set(qt Core)
    foreach(link IN LISTS links)
        if(NOT link IN_LIST core_targets)
            set(qt Widgets)
        endif()
    endforeach()
    if(ARG_OWN_HEADER AND qt STREQUAL "Core")
        target_precompile_headers(${target} PRIVATE ${penwick_pch_qt_core})
    elseif(ARG_OWN_HEADER)
        target_precompile_headers(${target} PRIVATE ${penwick_pch_qt})
    else()
        penwick_pch_target(pch ${qt})
        target_precompile_headers(${target} REUSE_FROM ${pch})
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        get_source_file_property(options ${source} COMPILE_OPTIONS)
        if(options)
            set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        # A test's moc output is included by its .cpp, which leaves AUTOMOC's own
        # file empty: loading the header into it would cost more than it saves.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()
