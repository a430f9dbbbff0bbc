# Checks the table of architectures in doc/architectures.md against the
# toolchain files: a row for amd64 and for each file, and none else, each
# with the compiler package and releases its file gives. Where ARCH names
# this build's architecture, that row must also say what the build made:
# KIND (static or dynamic; empty where the build is not the default one),
# PACKED, the branch protection that PROGRAM is marked for (its GNU
# property note, as READELF shows it), and whether the tests run under an
# emulator (EMULATED), as this machine's release builds them.
#   cmake -DDOC=... -DTOOLCHAINS=... [-DARCH=... -DKIND=... -DPACKED=... -DREADELF=... -DPROGRAM=... -DEMULATED=...]
#         -P architectures_test.cmake
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${DOC}" lines)
set(failures "")
set(rows "")
foreach(line IN LISTS lines)
    # A row: "| arch | releases | compiler | program | packed | marked | skips |".
    if(line MATCHES "^\\| ([a-z0-9]+) \\| (.*) \\|$" AND NOT CMAKE_MATCH_1 STREQUAL "architecture")
        set(arch ${CMAKE_MATCH_1})
        string(REPLACE " | " ";" cells "${CMAKE_MATCH_2}")
        list(LENGTH cells count)
        if(NOT count EQUAL 6)
            string(APPEND failures "\n  the row of ${arch} has ${count} cells after the architecture, not 6")
            continue()
        endif()
        list(APPEND rows ${arch})
        set(row_${arch} "${cells}")
    endif()
endforeach()

# What a toolchain file says, read in a function so that each starts afresh.
function(read_toolchain file)
    include("${file}")
    set(triplet "${hanoi_cross_triplet}" PARENT_SCOPE)
    set(releases "${hanoi_cross_releases}" PARENT_SCOPE)
endfunction()

file(GLOB toolchains "${TOOLCHAINS}/*.cmake")
set(expected amd64)
foreach(file IN LISTS toolchains)
    get_filename_component(arch "${file}" NAME_WE)
    list(APPEND expected ${arch})
    if(NOT arch IN_LIST rows)
        string(APPEND failures "\n  no row for ${arch}, which has ${file}")
        continue()
    endif()
    read_toolchain("${file}")
    list(GET row_${arch} 0 doc_releases)
    list(GET row_${arch} 1 doc_compiler)
    string(REPLACE ";" ", " want_releases "${releases}")
    if(NOT doc_releases STREQUAL want_releases)
        string(APPEND failures "\n  ${arch}: the table says releases \"${doc_releases}\", its file \"${want_releases}\"")
    endif()
    if(NOT doc_compiler STREQUAL "`g++-${triplet}`")
        string(APPEND failures "\n  ${arch}: the table says ${doc_compiler}, its file g++-${triplet}")
    endif()
endforeach()
foreach(arch IN LISTS rows)
    if(NOT arch IN_LIST expected)
        string(APPEND failures "\n  a row for ${arch}, which has no toolchain file")
    endif()
endforeach()

# A cell that differs between the toolchains of two releases says so,
# "Debian 12: one thing<br>Debian 13: another": the part for this machine's.
set(release "")
if(EXISTS /etc/os-release)
    file(STRINGS /etc/os-release version_line REGEX "^VERSION_ID=")
    string(REGEX REPLACE "^VERSION_ID=\"?([0-9]+)\"?$" "\\1" release "${version_line}")
endif()
function(cell index out)
    list(GET row_${ARCH} ${index} text)
    if(text MATCHES "(^|<br>)Debian ${release}: ([^<]*)")
        set(text "${CMAKE_MATCH_2}")
    elseif(text MATCHES "Debian [0-9]+: ")
        set(text "")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(ARCH AND ARCH IN_LIST rows)
    cell(2 doc_program)
    cell(3 doc_packed)
    cell(4 doc_marked)
    cell(5 doc_skips)
    if(KIND AND NOT doc_program MATCHES "^${KIND} PIE")
        string(APPEND failures "\n  ${ARCH}: the table says \"${doc_program}\"; this build made a ${KIND} PIE")
    endif()
    if(KIND)
        if(PACKED)
            set(packed yes)
        else()
            set(packed no)
        endif()
        if(NOT doc_packed MATCHES "^${packed}")
            string(APPEND failures "\n  ${ARCH}: the table says packed \"${doc_packed}\"; this build: ${packed}")
        endif()
    endif()
    # What the linked program carries, not what the compiler was asked:
    # "none", or the features, "BTI, PAC", then what the cell adds.
    if(KIND)
        execute_process(
            COMMAND "${READELF}" -n "${PROGRAM}"
            OUTPUT_VARIABLE notes
            RESULT_VARIABLE status
        )
        if(NOT status EQUAL 0)
            string(APPEND failures "\n  ${ARCH}: readelf -n ${PROGRAM} failed with ${status}")
        endif()
        set(marked none)
        if(notes MATCHES "feature: ([A-Z0-9, ]*[A-Z0-9])")
            set(marked "${CMAKE_MATCH_1}")
        endif()
        if(NOT doc_marked MATCHES "^${marked}(:|$)")
            string(APPEND failures "\n  ${ARCH}: the table says marked \"${doc_marked}\"; the program is marked ${marked}")
        endif()
    endif()
    string(FIND "${doc_skips}" "under qemu" at)
    if(EMULATED AND at EQUAL -1 OR NOT EMULATED AND NOT at EQUAL -1)
        string(APPEND failures "\n  ${ARCH}: the table says tests skipped \"${doc_skips}\"; emulated: ${EMULATED}")
    endif()
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${DOC}:${failures}")
endif()
list(JOIN rows ", " listed)
message("${DOC}: rows for ${listed}; checked as built: ${ARCH}")
