# Reads the top entry of debian/changelog, the project's one changelog. Its
# version must be the project's, and its date is the release date, the date
# in the man page, so that nothing in the build reads the clock. Sets
#   HANOI_RELEASE_DATE   the entry's date as YYYY-MM-DD

set(HANOI_CHANGELOG "${PROJECT_SOURCE_DIR}/debian/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${HANOI_CHANGELOG}")
file(STRINGS "${HANOI_CHANGELOG}" changelog_heading LIMIT_COUNT 1 REGEX "^[^ ]")
file(STRINGS "${HANOI_CHANGELOG}" changelog_trailer LIMIT_COUNT 1 REGEX "^ -- ")

if(NOT changelog_heading MATCHES "^([^ ]+) \\(([^)]+)\\) ")
    message(FATAL_ERROR "${HANOI_CHANGELOG}: the top entry does not start with \"PACKAGE (VERSION) \"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_NAME OR NOT CMAKE_MATCH_2 STREQUAL PROJECT_VERSION)
    message(
        FATAL_ERROR
            "${HANOI_CHANGELOG}: the top entry is for ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}, but this is "
            "${PROJECT_NAME} ${PROJECT_VERSION}: add a changelog entry for the new version, or correct "
            "project(VERSION)"
    )
endif()

# The RFC 5322 date that debchange writes: " -- NAME <EMAIL>  Fri, 18 Dec 2026 10:19:12 +0000"
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT changelog_trailer MATCHES
   ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$"
)
    message(FATAL_ERROR "${HANOI_CHANGELOG}: the top entry's trailer has no date of the form "
                        "\"Fri, 18 Dec 2026 10:19:12 +0000\": ${changelog_trailer}"
    )
endif()
set(day ${CMAKE_MATCH_1})
list(FIND month_names "${CMAKE_MATCH_2}" month)
math(EXPR month "${month} + 1")
set(year ${CMAKE_MATCH_3})
if(month EQUAL 0)
    message(FATAL_ERROR "${HANOI_CHANGELOG}: no such month in the top entry's date: ${changelog_trailer}")
endif()

string(LENGTH "${day}" day_digits)
if(day_digits EQUAL 1)
    set(day "0${day}")
endif()
if(month LESS 10)
    set(month "0${month}")
endif()
set(HANOI_RELEASE_DATE "${year}-${month}-${day}")
