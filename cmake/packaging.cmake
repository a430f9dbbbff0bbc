# Installs the program's documents and makes `cpack -G DEB` build a Debian
# package that lintian accepts and that is the same, byte for byte, whatever
# the build folder, the time of the build or the caller's umask.

install(FILES doc/copyright doc/changelog DESTINATION "${CMAKE_INSTALL_DOCDIR}")
if(hanoi_static_pie)
    install(
        FILES doc/lintian-overrides
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
        RENAME hanoi
    )
endif()

set(HANOI_PACKAGE_MAINTAINER "hanoi developers <hanoi@example.org>"
    CACHE STRING "Maintainer named in the Debian package"
)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "hanoi writes the seven moves that carry three disks from rod A to rod C,\none line per move, each flushed as soon as it is written."
)
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HANOI_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Read by cmake/deb_staging.cmake, which finishes the staged tree as
# debhelper would: it strips, compresses and fixes the modes.
set(CPACK_HANOI_STRIP "${CMAKE_STRIP}")
set(CPACK_HANOI_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_HANOI_BINDIR "${CMAKE_INSTALL_BINDIR}")
set(CPACK_HANOI_SOURCE_DATE_EPOCH "${HANOI_RELEASE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack_config.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/deb_staging.cmake")

include(CPack)
