# Runs at install time, when the prefix is final (cmake --install --prefix), and writes
# the desktop entry with the installed binary's full path in Exec: a desktop finds a
# bare name only where the session's PATH holds its folder, which ~/.local/bin often
# is not. DESTDIR stages the files but is not part of the path they will run from.
# In: PENWICK_DESKTOP_TEMPLATE, PENWICK_DESKTOP_ENTRY (the file written), PENWICK_BINDIR,
# PENWICK_DATADIR (the install folders, relative to the prefix or absolute).
foreach(dir BINDIR DATADIR)
    if(IS_ABSOLUTE "${PENWICK_${dir}}")
        set(${dir} "${PENWICK_${dir}}")
    else()
        set(${dir} "${CMAKE_INSTALL_PREFIX}/${PENWICK_${dir}}")
    endif()
endforeach()

# Exec's quoting: a path with a reserved character goes in double quotes, with ", `, $
# and \ escaped; then the file's own escaping doubles every \, and % is written %%.
set(PENWICK_EXEC "${BINDIR}/penwick")
if(PENWICK_EXEC MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
    foreach(character "\\" "\"" "`" "$")
        string(REPLACE "${character}" "\\${character}" PENWICK_EXEC "${PENWICK_EXEC}")
    endforeach()
    set(PENWICK_EXEC "\"${PENWICK_EXEC}\"")
endif()
string(REPLACE "\\" "\\\\" PENWICK_EXEC "${PENWICK_EXEC}")
string(REPLACE "%" "%%" PENWICK_EXEC "${PENWICK_EXEC}")

configure_file("${PENWICK_DESKTOP_TEMPLATE}" "${PENWICK_DESKTOP_ENTRY}" @ONLY)
file(INSTALL DESTINATION "${DATADIR}/applications" TYPE FILE FILES "${PENWICK_DESKTOP_ENTRY}")
