# Checks that no folder's absolute path is in the program: not in a message
# such as assert()'s, which carries __FILE__, nor in debugging information.
#   cmake -DPROGRAM=... -DFOLDERS=source;build -P folders_test.cmake
cmake_minimum_required(VERSION 3.25)
set(patterns "")
foreach(folder IN LISTS FOLDERS)
    string(REGEX REPLACE "[][\\^$.|?*+(){}]" "\\\\\\0" pattern "${folder}")
    list(APPEND patterns "${pattern}")
endforeach()
list(JOIN patterns "|" patterns)
file(STRINGS "${PROGRAM}" found REGEX "${patterns}")
if(found)
    list(LENGTH found count)
    list(SUBLIST found 0 5 shown)
    list(JOIN shown "\n  " shown)
    message(FATAL_ERROR "${PROGRAM} names its folders in ${count} strings, such as\n  ${shown}")
endif()
list(JOIN FOLDERS " or " folders)
message("${PROGRAM} names neither ${folders}")
