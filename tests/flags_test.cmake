# Checks that every compiler flag the build promises is among the flags the
# program is compiled with. A flag also counts as given when the flags from
# outside (a distribution's CXXFLAGS and CPPFLAGS) set it themselves, at
# whatever level: theirs win. With LIKE, the flags of another compilation
# of the same source, every one of those must be in FLAGS_FILE too.
#   cmake -DFLAGS_FILE=... -DOUTSIDE=... -DPROMISED=a;b;... [-DLIKE=...] -P flags_test.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${FLAGS_FILE}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(outside UNIX_COMMAND "${OUTSIDE}")
set(missing "")
foreach(flag IN LISTS PROMISED)
    string(REGEX REPLACE "=.*" "" name "${flag}")
    set(from_outside "${outside}")
    list(FILTER from_outside INCLUDE REGEX "^${name}(=|$)")
    if(NOT flag IN_LIST flags AND NOT from_outside)
        list(APPEND missing "${flag}")
    endif()
endforeach()
list(JOIN flags " " shown)
if(missing)
    list(JOIN missing " " missing)
    message(FATAL_ERROR "${FLAGS_FILE}: not compiled with ${missing}; its flags: ${shown} ${OUTSIDE}")
endif()
if(LIKE)
    file(READ "${LIKE}" like)
    separate_arguments(like UNIX_COMMAND "${like}")
    # Folders' names change no code, and -fPIE comes with the static link of
    # the program alone; any other difference would make the copy measure
    # or test something else than what ships.
    list(FILTER like EXCLUDE REGEX "^-ffile-prefix-map=|^-fPIE$")
    set(missing "")
    foreach(flag IN LISTS like)
        if(NOT flag IN_LIST flags)
            list(APPEND missing "${flag}")
        endif()
    endforeach()
    if(missing)
        list(JOIN missing " " missing)
        message(FATAL_ERROR "${FLAGS_FILE}: compiled without ${missing}, unlike ${LIKE}; its flags: ${shown}")
    endif()
endif()
message("compiled with ${PROMISED}")
