# Checks that every compiler flag the build promises is among the flags the
# program is compiled with. A flag also counts as given when the caller's
# own flags (a distribution's CXXFLAGS and CPPFLAGS, passed as the build's
# CMAKE_CXX_FLAGS and those of its build type) decide it, at whatever level,
# as configure decides it: theirs win, so the build must not add it too,
# after theirs. With LIKE, the flags of another compilation of the same
# source, every one of those must be in FLAGS_FILE too.
#   cmake -DFLAGS_FILE=... -DCMAKE_CXX_FLAGS=... -DCMAKE_BUILD_TYPE=...
#         -DCMAKE_CXX_FLAGS_<TYPE>=... -DPROMISED=a;b;... [-DLIKE=...] -P flags_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/flags.cmake")
file(READ "${FLAGS_FILE}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
set(missing "")
set(doubled "")
foreach(flag IN LISTS PROMISED)
    hanoi_flag_given("${flag}" COMPILE given)
    if(given AND flag IN_LIST flags)
        list(APPEND doubled "${flag}")
    elseif(NOT given AND NOT flag IN_LIST flags)
        list(APPEND missing "${flag}")
    endif()
endforeach()
list(JOIN flags " " shown)
string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
set(outside "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
if(missing)
    list(JOIN missing " " missing)
    message(FATAL_ERROR "${FLAGS_FILE}: not compiled with ${missing}; its flags: ${shown} ${outside}")
endif()
if(doubled)
    list(JOIN doubled " " doubled)
    message(FATAL_ERROR "${FLAGS_FILE}: adds ${doubled}, which the caller's flags decide: ${outside}")
endif()
if(LIKE)
    file(READ "${LIKE}" like)
    separate_arguments(like UNIX_COMMAND "${like}")
    # Folders' names change no code, and -fPIE comes with the static link of
    # the program alone; any other difference would make the copy measure
    # or test something else than what ships.
    list(FILTER like EXCLUDE REGEX "^-f(file|debug|macro)-prefix-map=|^-fPIE$")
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
