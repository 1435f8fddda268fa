# The version the package and the metainfo's newest release give is the program's own
# (the project's VERSION in CMakeLists.txt): a release changes the three together.
#   cmake -DVERSION=... -DCHANGELOG=debian/changelog -DMETAINFO=...metainfo.xml -P check_version.cmake
file(STRINGS "${CHANGELOG}" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^penwick \\(([^)]+)\\) ")
    message(FATAL_ERROR "${CHANGELOG}: no version in its first line: ${first_line}")
endif()
set(package_version "${CMAKE_MATCH_1}")
if(NOT package_version STREQUAL VERSION)
    message(FATAL_ERROR "${CHANGELOG} is at version ${package_version}, the program at ${VERSION}")
endif()

file(READ "${METAINFO}" metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]+)\"")
    message(FATAL_ERROR "${METAINFO}: no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "${METAINFO}'s newest release is ${CMAKE_MATCH_1}, the program is at ${VERSION}")
endif()
message(STATUS "the package, the metainfo and the program are at version ${VERSION}")
