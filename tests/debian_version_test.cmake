# The package's version against the project's: the top entry of the Debian
# changelog must be for PACKAGE, at a version that Debian or a derivative
# gives a packaging of the release VERSION. First, which versions count as
# one, over every form that Debian and its derivatives give.
#   cmake -DCHANGELOG=debian/changelog -DPACKAGE=hanoi -DVERSION=1.6.0 -P debian_version_test.cmake
cmake_minimum_required(VERSION 3.25)

# Sets RESULT to whether the Debian version DEBIAN packages the upstream
# release UPSTREAM: it may add an epoch ("1:"), a revision ("-1", "-1.1",
# Ubuntu's "-0ubuntu1", "-1build1", "-1ubuntu0.1"), the suffixes of a binNMU,
# an NMU, a stable update or a backport ("+b1", "+nmu1", "+deb13u1",
# "~deb12u1", "~bpo12+1") and a repacked tarball's ("+dfsg"), but never
# another number: 1.1.0.1, 1.1.1 and 1.1.0~rc1 are other releases.
function(packages_upstream debian upstream result)
    string(REPLACE "." "[.]" upstream "${upstream}")
    set(rest "[A-Za-z0-9.+~]+")
    if(debian MATCHES "^([0-9]+:)?${upstream}([+]${rest}|~(bpo|deb)[0-9]${rest})?(-${rest})?$")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

set(upstream 1.2.0)
set(packagings
    1.2.0-1 1.2.0-12 1.2.0-1.1 1.2.0-1+b1 1.2.0-1.1+b2 1.2.0-1+deb13u1 1.2.0-1~deb12u1 1.2.0-1~bpo12+1
    1.2.0-1+deb12u1~bpo11+1 1.2.0-0ubuntu1 1.2.0-1build1 1.2.0-1ubuntu0.1 1.2.0-0ubuntu0.24.04.1
    1.2.0-1ubuntu1~22.04.1 1.2.0+dfsg-1 1:1.2.0-1 12:1.2.0-1+b3 1.2.0 1.2.0+b1 1.2.0+nmu1 1.2.0+deb13u1
    1.2.0~bpo12+1 1.2.0~deb12u1
)
set(other_releases
    1.2.1 1.2.1-1 1.3.0-1 1.2 1.2-1 1.2.0.1 1.2.0.1-1 1.20.0-1 11.2.0-1 1.2.00-1 1.2.0a-1 1.2.0~rc1 1.2.0~rc1-1
    1.2.0- 1.2.0-1-1 1x2x0-1 1.2.0+ 1.2.0~bpo a:1.2.0-1 :1.2.0-1 " 1.2.0-1" "1.2.0-1 "
)
set(failures "")
foreach(kind IN ITEMS packagings other_releases)
    foreach(version IN LISTS ${kind})
        packages_upstream("${version}" ${upstream} packaged)
        if(kind STREQUAL "packagings" AND NOT packaged)
            string(APPEND failures "\n  ${version} is refused as a Debian version of ${upstream}")
        elseif(kind STREQUAL "other_releases" AND packaged)
            string(APPEND failures "\n  ${version} is taken for a Debian version of ${upstream}")
        endif()
    endforeach()
endforeach()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "Debian versions misjudged:${failures}")
endif()

find_program(PARSECHANGELOG dpkg-parsechangelog)
if(NOT PARSECHANGELOG)
    message("dpkg-parsechangelog is not installed (Debian: dpkg-dev); version check skipped")
    return()
endif()
foreach(field IN ITEMS Source Version)
    execute_process(
        COMMAND "${PARSECHANGELOG}" -l "${CHANGELOG}" -S ${field}
        OUTPUT_VARIABLE ${field}
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY
    )
endforeach()
packages_upstream("${Version}" "${VERSION}" packaged)
if(NOT Source STREQUAL PACKAGE OR NOT packaged)
    message(
        FATAL_ERROR "${CHANGELOG}: the top entry is for ${Source} ${Version}, which is not a Debian version of "
                    "${PACKAGE} ${VERSION}: add a changelog entry for the new version, or correct NEWS's top entry"
    )
endif()
message("${CHANGELOG}: ${Source} ${Version} packages ${PACKAGE} ${VERSION}")
