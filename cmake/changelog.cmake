# Reads the top entry of the Debian changelog in doc/changelog. Its version
# must be the project's, and its date is the release date: the date in the
# man page and the timestamp of every file in the package, so that nothing in
# the build reads the clock. Sets
#   HANOI_RELEASE_DATE   the entry's date as YYYY-MM-DD
#   HANOI_RELEASE_EPOCH  the same moment in seconds since 1970, in UTC

set(HANOI_CHANGELOG "${PROJECT_SOURCE_DIR}/doc/changelog")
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
math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
math(EXPR utc_offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
if(month EQUAL 0)
    message(FATAL_ERROR "${HANOI_CHANGELOG}: no such month in the top entry's date: ${changelog_trailer}")
endif()

# Days since 1970-01-01 of a date in the proleptic Gregorian calendar, with
# years counted from March so that the leap day comes last.
if(month LESS_EQUAL 2)
    math(EXPR march_year "${year} - 1")
    math(EXPR march_month "${month} + 9")
else()
    set(march_year ${year})
    math(EXPR march_month "${month} - 3")
endif()
math(EXPR era "${march_year} / 400")
math(EXPR year_of_era "${march_year} - ${era} * 400")
math(EXPR day_of_year "(153 * ${march_month} + 2) / 5 + ${day} - 1")
math(EXPR day_of_era
     "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}"
)
math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
math(EXPR HANOI_RELEASE_EPOCH "${days} * 86400 + ${seconds_of_day} - ${utc_offset}")

string(LENGTH "${day}" day_digits)
if(day_digits EQUAL 1)
    set(day "0${day}")
endif()
if(month LESS 10)
    set(month "0${month}")
endif()
set(HANOI_RELEASE_DATE "${year}-${month}-${day}")
