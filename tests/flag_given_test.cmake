# Checks hanoi_flag_given, which decides whether the caller's own flags
# already decide a flag the build would add: a wrong yes drops a protection,
# a wrong no overrides the caller's choice, as the later flag wins.
#   cmake -DFLAGS_CMAKE=.../cmake/flags.cmake -P flag_given_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${FLAGS_CMAKE}")

# Each case: the flag asked, its kind, whether the caller's flags decide it,
# and those flags, each setting as VARIABLE=VALUE.
set(cases
    # A flag is decided by itself, and by its -fno- form.
    "-fstack-protector-strong|COMPILE|ON|CMAKE_CXX_FLAGS=-O2 -fstack-protector-strong"
    "-fstack-clash-protection|COMPILE|ON|CMAKE_CXX_FLAGS=-fno-stack-clash-protection"
    "-fstack-clash-protection|COMPILE|OFF|CMAKE_CXX_FLAGS="
    # Any level of stack protection, or none, is the caller's choice.
    "-fstack-protector-strong|COMPILE|ON|CMAKE_CXX_FLAGS=-fno-stack-protector"
    "-fstack-protector-strong|COMPILE|ON|CMAKE_CXX_FLAGS=-fstack-protector"
    "-fstack-protector-strong|COMPILE|ON|CMAKE_CXX_FLAGS=-fstack-protector-all"
    # Neighbours that are other protections, or a tuning of this one.
    "-fstack-protector-strong|COMPILE|OFF|CMAKE_CXX_FLAGS=-fstack-clash-protection --param=ssp-buffer-size=4"
    "-fstack-protector-strong|COMPILE|OFF|CMAKE_CXX_FLAGS=-fstack-check"
    "-fstack-clash-protection|COMPILE|OFF|CMAKE_CXX_FLAGS=-fstack-protector-strong -fstack-check"
    # A value is a choice too; a longer name is another flag.
    "-fcf-protection|COMPILE|ON|CMAKE_CXX_FLAGS=-fcf-protection=none"
    "-fcf-protection|COMPILE|OFF|CMAKE_CXX_FLAGS=-fcf-protection-x -fcf-protectio"
    "-mbranch-protection=standard|COMPILE|ON|CMAKE_CXX_FLAGS=-mbranch-protection=none"
    "-mbranch-protection=standard|COMPILE|OFF|CMAKE_CXX_FLAGS=-fbranch-protection=none -mbranch-protection-x"
    # A macro is decided by any definition or undefinition of it, at any
    # level, and by no other macro.
    "-D_FORTIFY_SOURCE=3|COMPILE|ON|CMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2"
    "-D_FORTIFY_SOURCE=3|COMPILE|ON|CMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE"
    "-D_FORTIFY_SOURCE=3|COMPILE|ON|CMAKE_CXX_FLAGS=-U_FORTIFY_SOURCE"
    "-D_FORTIFY_SOURCE=3|COMPILE|OFF|CMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE_X=2 -DX_FORTIFY_SOURCE -U_FORTIFY"
    # A folder's map, whatever the caller names the folder; -ffile-prefix-map
    # gives both halves, each of the others only its own.
    "-fdebug-prefix-map=/src=.|COMPILE|ON|CMAKE_CXX_FLAGS=-ffile-prefix-map=/src=/usr/src/hanoi"
    "-fmacro-prefix-map=/src=.|COMPILE|ON|CMAKE_CXX_FLAGS=-ffile-prefix-map=/src=."
    "-fdebug-prefix-map=/src=.|COMPILE|ON|CMAKE_CXX_FLAGS=-fdebug-prefix-map=/src=/usr/src/hanoi"
    "-fdebug-prefix-map=/src=.|COMPILE|OFF|CMAKE_CXX_FLAGS=-fmacro-prefix-map=/src=."
    "-ffile-prefix-map=/src=.|COMPILE|OFF|CMAKE_CXX_FLAGS=-fdebug-prefix-map=/src=. -fmacro-prefix-map=/src=."
    # Another folder, a parent or child of it, or one that a folder name
    # read as a pattern would match, is not this folder.
    "-fdebug-prefix-map=/src=.|COMPILE|OFF|CMAKE_CXX_FLAGS=-ffile-prefix-map=/srcx=. -ffile-prefix-map=/src/build=."
    "-fdebug-prefix-map=/src/build=.|COMPILE|OFF|CMAKE_CXX_FLAGS=-ffile-prefix-map=/src=."
    "-fdebug-prefix-map=/b/c++=.|COMPILE|ON|CMAKE_CXX_FLAGS=-ffile-prefix-map=/b/c++=."
    "-fdebug-prefix-map=/b/c++=.|COMPILE|OFF|CMAKE_CXX_FLAGS=-ffile-prefix-map=/b/ccc=. -ffile-prefix-map=/b/c=."
    # The flags of the build type count, those of another do not.
    "-fstack-protector-strong|COMPILE|ON|CMAKE_BUILD_TYPE=Release|CMAKE_CXX_FLAGS_RELEASE=-fno-stack-protector"
    "-D_FORTIFY_SOURCE=3|COMPILE|ON|CMAKE_BUILD_TYPE=RelWithDebInfo|CMAKE_CXX_FLAGS_RELWITHDEBINFO=-U_FORTIFY_SOURCE"
    "-fstack-protector-strong|COMPILE|OFF|CMAKE_BUILD_TYPE=Release|CMAKE_CXX_FLAGS_DEBUG=-fno-stack-protector"
    # Link flags decide only the link, compile flags only the compile.
    "-Wl,-z,relro|LINK|ON|CMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now"
    "-Wl,-z,now|LINK|ON|CMAKE_BUILD_TYPE=Release|CMAKE_EXE_LINKER_FLAGS_RELEASE=-Wl,-z,now"
    "-Wl,-z,now|LINK|OFF|CMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,noexecstack"
    "-fcf-protection|COMPILE|OFF|CMAKE_EXE_LINKER_FLAGS=-fcf-protection=none"
)

set(failed "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 flag)
    list(GET case 1 kind)
    list(GET case 2 expected)
    list(SUBLIST case 3 -1 settings)
    # Each case alone: only its own settings are set.
    foreach(variable IN ITEMS CMAKE_BUILD_TYPE CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS)
        unset(${variable})
        foreach(config IN ITEMS DEBUG RELEASE RELWITHDEBINFO)
            unset(${variable}_${config})
        endforeach()
    endforeach()
    foreach(setting IN LISTS settings)
        string(REGEX MATCH "^([A-Z_]+)=(.*)$" setting "${setting}")
        set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endforeach()
    hanoi_flag_given("${flag}" ${kind} given)
    if(NOT given STREQUAL expected)
        list(JOIN settings ", " settings)
        string(APPEND failed "\n  ${flag} (${kind}) with ${settings}: ${given}, not ${expected}")
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "hanoi_flag_given decided wrongly:${failed}")
endif()
message("hanoi_flag_given decides every case as expected")
