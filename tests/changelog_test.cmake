# Checks the changelog's date arithmetic against dpkg's own reading of the
# same entries: the project's changelog, then dates chosen to cross every
# rule of the calendar (leap days, centuries, 400-year eras) and time zones
# that move the day, the month and the year. Then which Debian versions
# count as a packaging of the project's version.
#   cmake -DCHANGELOG=... -DWORK_DIR=... -P changelog_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/changelog.cmake")

# Every version Debian may give a release, and versions of other releases.
set(upstream 1.2.0)
set(packagings
    1.2.0 1.2.0-1 1.2.0-12 1.2.0-1.1 1.2.0-1+b1 1.2.0-1.1+b2 1.2.0-1+deb13u1 1.2.0-1~deb12u1 1.2.0-1~bpo12+1
    1.2.0-1+deb12u1~bpo11+1 1.2.0+b1 1.2.0+nmu1 1.2.0+nmu1+b1 1.2.0+deb13u1 1.2.0~deb12u1 1.2.0~bpo12+1
    1.2.0+dfsg-1 1:1.2.0-1 12:1.2.0+b3
)
set(other_releases
    1.2.1 1.2.1-1 1.3.0-1 1.2 1.2-1 1.2.0.1 1.2.0.1-1 1.20.0-1 11.2.0-1 1.2.00-1 1.2.0a-1 1.2.0~rc1 1.2.0~rc1-1
    1.2.0- 1.2.0-1-1 1x2x0-1 1.2.0+ 1.2.0~bpo a:1.2.0-1 :1.2.0-1 " 1.2.0-1" "1.2.0-1 "
)
set(failures "")
foreach(kind IN ITEMS packagings other_releases)
    foreach(version IN LISTS ${kind})
        hanoi_packages_upstream("${version}" ${upstream} packaged)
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
find_program(DATE date)
if(NOT PARSECHANGELOG OR NOT DATE)
    message("dpkg-parsechangelog (Debian: dpkg-dev) or date is missing; changelog check skipped")
    return()
endif()

set(dates
    "Thu, 01 Jan 1970 00:00:00 +0000"
    "Tue, 29 Feb 2000 23:59:59 -0130"
    "Wed, 01 Mar 2000 00:00:00 +0000"
    "Mon, 01 Mar 2100 00:30:00 +0100"
    "Tue, 29 Feb 2400 12:00:00 +1400"
    "Sun, 31 Dec 2028 23:00:00 -1100"
    "Fri, 01 Oct 2021 00:59:59 +0100"
)
set(changelogs "${CHANGELOG}")
set(failures "")
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(date IN LISTS dates)
    string(MAKE_C_IDENTIFIER "${date}" name)
    set(file "${WORK_DIR}/changelog.${name}")
    file(WRITE "${file}" "hanoi (1.0.0) unstable; urgency=medium\n\n  * An entry.\n\n -- A <a@example.org>  ${date}\n")
    list(APPEND changelogs "${file}")
endforeach()

foreach(file IN LISTS changelogs)
    hanoi_read_changelog("${file}" read)
    execute_process(COMMAND "${PARSECHANGELOG}" -l "${file}" -S Timestamp OUTPUT_VARIABLE timestamp
                                                                           OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND "${DATE}" -u -d "@${timestamp}" +%F OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND "${PARSECHANGELOG}" -l "${file}" -S Version OUTPUT_VARIABLE version
                                                                         OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT read_EPOCH STREQUAL timestamp OR NOT read_DATE STREQUAL date OR NOT read_VERSION STREQUAL version)
        string(APPEND failures "\n  ${file}: read ${read_VERSION} ${read_EPOCH} ${read_DATE}; "
                               "dpkg says ${version} ${timestamp} ${date}"
        )
    endif()
endforeach()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "the changelog is read differently from dpkg-parsechangelog:${failures}")
endif()
list(LENGTH dates count)
message("${CHANGELOG} and ${count} more dates: read as dpkg reads them")
