# Checks that every compiler flag the build promises is among the flags the
# program is compiled with. A flag also counts as given when the flags from
# outside (a distribution's CXXFLAGS and CPPFLAGS) set it themselves, at
# whatever level: theirs win.
#   cmake -DFLAGS_FILE=... -DOUTSIDE=... -DPROMISED=a;b;... -P flags_test.cmake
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
if(missing)
    message(FATAL_ERROR "the program is not compiled with ${missing}; its flags: ${flags} ${outside}")
endif()
message("compiled with ${PROMISED}")
