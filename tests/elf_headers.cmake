# elf_headers(PROGRAM OUT): readelf's file and program headers and dynamic
# section of PROGRAM, in OUT; fails if readelf (READELF) cannot read it.
function(elf_headers program out)
    execute_process(COMMAND "${READELF}" -W --file-header --program-headers --dynamic "${program}"
                    OUTPUT_VARIABLE headers RESULT_VARIABLE status
    )
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "readelf cannot read ${program}")
    endif()
    set(${out} "${headers}" PARENT_SCOPE)
endfunction()
