# Helpers for the flags that the build adds to its targets.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

# Sets RESULT to ON if the caller's own flags (CMAKE_CXX_FLAGS or
# CMAKE_EXE_LINKER_FLAGS, as a distribution sets them from dpkg-buildflags)
# already decide what FLAG would: theirs win, and no flag comes twice. A
# macro is decided by any -D or -U of it; -fstack-protector-strong by any
# -f[no-]stack-protector[-KIND]; a folder's -fdebug- or -fmacro-prefix-map by
# any map of that folder of its kind or -ffile-prefix-map, which is both;
# -fNAME[=VALUE] by -fno-NAME or -fNAME[=ANY], and -mNAME likewise.
# KIND is COMPILE or LINK.
function(hanoi_flag_given flag kind result)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    if(kind STREQUAL "COMPILE")
        set(given "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
    else()
        set(given "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${config}}")
    endif()
    separate_arguments(given UNIX_COMMAND "${given}")
    set(same "")
    if(flag MATCHES "^-[DU]([A-Za-z0-9_]+)")
        set(same "^-[DU]${CMAKE_MATCH_1}(=|$)")
    elseif(flag MATCHES "^-f(no-)?stack-protector")
        set(same "^-f(no-)?stack-protector(-[a-z]+)?$")
    elseif(flag MATCHES "^-f(file|debug|macro)-prefix-map=([^=]*)=")
        set(map ${CMAKE_MATCH_1})
        string(REGEX REPLACE "[][\\^$.|?*+(){}]" "\\\\\\0" folder "${CMAKE_MATCH_2}")
        set(same "^-f(file|${map})-prefix-map=${folder}=")
    elseif(flag MATCHES "^-([fm])(no-)?([a-z-]+)(=|$)")
        set(same "^-${CMAKE_MATCH_1}(no-)?${CMAKE_MATCH_3}(=|$)")
    endif()
    set(found OFF)
    if(flag IN_LIST given)
        set(found ON)
    elseif(same)
        foreach(other IN LISTS given)
            if(other MATCHES "${same}")
                set(found ON)
            endif()
        endforeach()
    endif()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

# Adds each flag that the toolchain accepts to the target, so that another
# toolchain still builds without it, unless the caller's flags have it
# already. KIND is COMPILE or LINK.
function(hanoi_add_supported_flags target kind)
    foreach(flag IN LISTS ARGN)
        hanoi_flag_given("${flag}" ${kind} given)
        if(given)
            continue()
        endif()
        string(MAKE_C_IDENTIFIER "HANOI_HAS${flag}" supported)
        if(kind STREQUAL "COMPILE")
            check_cxx_compiler_flag("${flag}" ${supported})
        else()
            check_linker_flag(CXX "${flag}" ${supported})
        endif()
        if(${supported})
            set_property(TARGET ${target} APPEND PROPERTY ${kind}_OPTIONS "${flag}")
        endif()
    endforeach()
endfunction()
