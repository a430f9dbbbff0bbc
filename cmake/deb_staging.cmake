# Run by cpack on its staging tree before it builds the package, to do what
# debhelper does for a Debian package and `cmake --install` does not.
set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# Like dh_strip: the compiler's identification and the .note section have no
# use at run time.
file(GLOB programs "${stage}/${CPACK_HANOI_BINDIR}/*")
foreach(program IN LISTS programs)
    execute_process(
        COMMAND "${CPACK_HANOI_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
        RESULT_VARIABLE status
    )
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot strip ${program}")
    endif()
endforeach()

# Debian ships man pages and changelogs compressed; -n leaves the name and
# time out of the gzip header.
file(GLOB_RECURSE pages "${stage}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+\\.[1-9]$")
foreach(file IN LISTS pages ITEMS "${stage}/${CPACK_HANOI_DOCDIR}/changelog")
    execute_process(COMMAND gzip -9 -n -f "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot compress ${file}")
    endif()
endforeach()

# Like dh_fixperms: the directories that the install step made follow the
# caller's umask, so give each the mode a distribution's would have.
file(GLOB_RECURSE directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(directory IN LISTS directories)
    if(IS_DIRECTORY "${directory}")
        file(CHMOD "${directory}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                              WORLD_READ WORLD_EXECUTE
        )
    endif()
endforeach()
