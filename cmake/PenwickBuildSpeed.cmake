# Shorter builds. Parsing Qt's headers is most of the compile time, so the Qt headers
# the sources use are precompiled once, in a target of their own that compiles nothing
# else (so the header is made at the start, side by side with the first sources), and
# the libraries, tests and benchmarks reuse it. QtTest stays out: its macros name each
# test's folder, which would make the header fit the tests of one folder only.
#   penwick_speed_up(<target> [TESTING] [OWN_HEADER])
# Call it after the target's target_link_libraries and source properties. A target that
# links none of the Qt widgets, directly or through the project's libraries (the
# calculator engine and its tests), is left without it, and so is a source with
# compile options of its own (GCC may fail on a header made at another optimisation).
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

# The Qt headers most sources include; one missing here only costs time.
set(penwick_pch_qt
    <QAccessible> <QAccessibleWidget> <QAction> <QApplication> <QByteArray> <QClipboard>
    <QCloseEvent> <QColor> <QCoreApplication> <QDateTime> <QDialog> <QDir>
    <QElapsedTimer> <QEvent> <QFile> <QFileInfo> <QFont> <QFontMetricsF> <QGridLayout>
    <QGuiApplication> <QHash> <QIcon> <QInputMethodEvent> <QKeyEvent> <QLabel>
    <QLineEdit> <QList> <QListWidget> <QLocale> <QMenu> <QMimeData> <QMouseEvent>
    <QObject> <QPainter> <QPalette> <QPointer> <QProcess> <QPushButton>
    <QRandomGenerator> <QScreen> <QScrollBar> <QSettings> <QSignalBlocker> <QSize>
    <QStandardPaths> <QString> <QStringList> <QStringView> <QStyle> <QStyleHints>
    <QTemporaryDir> <QTextBoundaryFinder> <QTextCharFormat> <QTextLayout> <QTimer>
    <QVBoxLayout> <QWidget>)

function(penwick_test_debug_info target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        # Comes after the configuration's -g, and the last one wins.
        target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
    endif()
endfunction()

# The target that precompiles the shared header, made on first use.
function(penwick_pch_target out)
    set(name penwick_pch)
    if(NOT TARGET ${name})
        file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${name}.cpp CONTENT "")
        add_library(${name} OBJECT ${PROJECT_BINARY_DIR}/${name}.cpp)
        set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        target_link_libraries(${name} PRIVATE Qt6::Widgets)
        target_precompile_headers(${name} PRIVATE ${penwick_pch_qt})
    endif()
    set(${out} ${name} PARENT_SCOPE)
endfunction()

function(penwick_speed_up target)
    cmake_parse_arguments(ARG "TESTING;OWN_HEADER" "" "" ${ARGN})
    if(ARG_TESTING)
        penwick_test_debug_info(${target})
    endif()
    if(NOT PENWICK_PRECOMPILE_HEADERS)
        return()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    list(FILTER links INCLUDE REGEX "^(penwick_|Qt6::Widgets$)")
    list(REMOVE_ITEM links penwick_calculator_engine)
    if(NOT links)
        return()
    endif()
    if(ARG_OWN_HEADER)
        target_precompile_headers(${target} PRIVATE ${penwick_pch_qt})
    else()
        penwick_pch_target(pch)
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
