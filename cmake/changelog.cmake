# Reads the top entry of the Debian changelog. Its version must be a Debian
# version of the project's, and its date is the release date, the date in
# the man page, so that nothing in the build reads the clock; dpkg takes the
# packages' timestamps from the same entry. In a project this sets
#   HANOI_RELEASE_DATE   the date of that moment in UTC, as YYYY-MM-DD
# Included by a script (cmake -P), it only defines its functions.

# Sets <prefix>_PACKAGE, _VERSION, _EPOCH and _DATE from the top entry of
# the changelog FILE.
function(hanoi_read_changelog file prefix)
    file(STRINGS "${file}" heading LIMIT_COUNT 1 REGEX "^[^ ]")
    file(STRINGS "${file}" trailer LIMIT_COUNT 1 REGEX "^ -- ")
    if(NOT heading MATCHES "^([^ ]+) \\(([^)]+)\\) ")
        message(FATAL_ERROR "${file}: the top entry does not start with \"PACKAGE (VERSION) \"")
    endif()
    set(${prefix}_PACKAGE "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${prefix}_VERSION "${CMAKE_MATCH_2}" PARENT_SCOPE)

    # The RFC 5322 date that debchange writes: " -- NAME <EMAIL>  Fri, 18 Dec 2026 10:19:12 +0000"
    set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    if(NOT trailer MATCHES
       ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$"
    )
        message(FATAL_ERROR "${file}: the top entry's trailer has no date of the form "
                            "\"Fri, 18 Dec 2026 12:09:01 +0000\": ${trailer}"
        )
    endif()
    set(day ${CMAKE_MATCH_1})
    list(FIND month_names "${CMAKE_MATCH_2}" month)
    math(EXPR month "${month} + 1")
    set(year ${CMAKE_MATCH_3})
    math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
    math(EXPR utc_offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
    if(month EQUAL 0 OR year LESS 1970)
        message(FATAL_ERROR "${file}: no such month, or a year before 1970, in the top entry's date: ${trailer}")
    endif()

    # Days since 1970-01-01 of a date in the proleptic Gregorian calendar, with
    # years counted from March so that the leap day comes last.
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    math(EXPR epoch "${days} * 86400 + ${seconds_of_day} - ${utc_offset}")
    set(${prefix}_EPOCH ${epoch} PARENT_SCOPE)

    # And back from that moment to the date in UTC, by the same calendar.
    math(EXPR days "${epoch} / 86400 + 719468")
    math(EXPR era "${days} / 146097")
    math(EXPR day_of_era "${days} - ${era} * 146097")
    math(EXPR year_of_era
         "(${day_of_era} - ${day_of_era} / 1460 + ${day_of_era} / 36524 - ${day_of_era} / 146096) / 365"
    )
    math(EXPR day_of_year "${day_of_era} - (365 * ${year_of_era} + ${year_of_era} / 4 - ${year_of_era} / 100)")
    math(EXPR month "(5 * ${day_of_year} + 2) / 153")
    math(EXPR day "${day_of_year} - (153 * ${month} + 2) / 5 + 1")
    math(EXPR year "${year_of_era} + ${era} * 400")
    if(month LESS 10)
        math(EXPR month "${month} + 3")
    else()
        math(EXPR month "${month} - 9")
        math(EXPR year "${year} + 1")
    endif()
    if(month LESS 10)
        set(month "0${month}")
    endif()
    if(day LESS 10)
        set(day "0${day}")
    endif()
    set(${prefix}_DATE "${year}-${month}-${day}" PARENT_SCOPE)
endfunction()

# Sets RESULT to whether the Debian version VERSION packages the upstream
# release UPSTREAM: it may add an epoch ("1:"), a Debian revision ("-1",
# "-1.1", "-1+b1", "-1~bpo12+1") and the suffixes Debian gives a version for
# a binNMU, an NMU, a stable update, a backport or a repacked tarball ("+b1",
# "+nmu1", "+deb13u1", "~deb12u1", "~bpo12+1", "+dfsg"), but never another
# number: 1.1.0.1, 1.1.1 and 1.1.0~rc1 are other releases.
function(hanoi_packages_upstream version upstream result)
    string(REPLACE "." "[.]" upstream "${upstream}")
    set(rest "[A-Za-z0-9.+~]+")
    if(version MATCHES "^([0-9]+:)?${upstream}([+]${rest}|~(bpo|deb)[0-9]${rest})?(-${rest})?$")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    return()
endif()

set(HANOI_CHANGELOG "${PROJECT_SOURCE_DIR}/debian/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${HANOI_CHANGELOG}")
hanoi_read_changelog("${HANOI_CHANGELOG}" changelog)
hanoi_packages_upstream("${changelog_VERSION}" "${PROJECT_VERSION}" packaged)
if(NOT changelog_PACKAGE STREQUAL PROJECT_NAME OR NOT packaged)
    message(
        FATAL_ERROR
            "${HANOI_CHANGELOG}: the top entry is for ${changelog_PACKAGE} ${changelog_VERSION}, which is not a "
            "Debian version of ${PROJECT_NAME} ${PROJECT_VERSION}: add a changelog entry for the new version, "
            "or correct project(VERSION)"
    )
endif()
set(HANOI_RELEASE_DATE ${changelog_DATE})
