# Checks the built program's ELF headers for every protection that configure
# found the toolchain could give it. EXPECT lists them: pie, static (no
# program interpreter), relro, now, noexecstack, relr (packed relative
# relocations), fortify (the program's own object calls the checked variants
# of the C library's functions).
#   cmake -DREADELF=... -DPROGRAM=... -DOBJECTS=a.o;... -DEXPECT=pie;... -P elf_test.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT READELF)
    message("readelf is not installed (Debian: binutils); ELF check skipped")
    return()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/elf_headers.cmake")
elf_headers("${PROGRAM}" headers)

set(failures "")
function(require protection pattern)
    if(protection IN_LIST EXPECT AND NOT headers MATCHES "${pattern}")
        set(failures "${failures}\n  ${protection}: no match for \"${pattern}\"" PARENT_SCOPE)
    endif()
endfunction()
require(pie "Type: +DYN ")
require(relro "\n +GNU_RELRO ")
require(now "\\(FLAGS\\) +BIND_NOW|\\(FLAGS_1\\) +Flags: [^\n]*NOW")
# The stack segment must be readable and writable, not executable; its
# alignment is 0x10 from ld.bfd, 0 from lld.
require(noexecstack "\n +GNU_STACK +[^\n]* RW +(0x[0-9a-f]+|0)\n")
require(relr "\\(RELR\\) ")
if(static IN_LIST EXPECT AND headers MATCHES "\n +INTERP ")
    string(APPEND failures "\n  static: the program names an interpreter")
endif()
if(fortify IN_LIST EXPECT)
    execute_process(COMMAND "${READELF}" -W --syms ${OBJECTS} OUTPUT_VARIABLE symbols)
    if(NOT symbols MATCHES " UND __[a-z]+_chk\n")
        string(APPEND failures "\n  fortify: the program's object calls no __*_chk function")
    endif()
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} lacks what configure found possible (${EXPECT}):${failures}\n${headers}")
endif()
message("${PROGRAM}: ${EXPECT}")
