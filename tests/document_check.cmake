# The step every check of a document against the code takes: a program of
# the build prints what the code's tables say, in the form the document
# gives it, and the part of the document read for it must be exactly that.
# What the program printed for a part that differs is left in a scratch
# file, ready to be put in its place. Included by check_options.cmake and
# check_note_map.cmake.

# The text between `start` (included) and the first `stop` after it.
function(text_between text start stop out)
    string(FIND "${text}" "${start}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no '${start}' found")
    endif()
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(LENGTH "${start}" start_length)
    string(SUBSTRING "${rest}" ${start_length} -1 after_start)
    string(FIND "${after_start}" "${stop}" end)
    if(end EQUAL -1)
        message(FATAL_ERROR "no '${stop}' after '${start}'")
    endif()
    math(EXPR length "${start_length} + ${end}")
    string(SUBSTRING "${rest}" 0 ${length} between)
    set(${out} "${between}" PARENT_SCOPE)
endfunction()

# `given`, read from the document, against what COMMAND prints; a
# difference is an error (the check goes on, to name every one), its
# printed text left in SCRATCH_FILE.
#   expect_printed(WHAT what GIVEN text SCRATCH_FILE file COMMAND program args...)
function(expect_printed)
    cmake_parse_arguments(PARSE_ARGV 0 check "" "WHAT;GIVEN;SCRATCH_FILE" "COMMAND")
    execute_process(COMMAND ${check_COMMAND} OUTPUT_VARIABLE printed RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        list(JOIN check_COMMAND " " command)
        message(FATAL_ERROR "${command} failed: ${status}")
    endif()
    if(check_GIVEN STREQUAL printed)
        message(STATUS "${check_WHAT} matches")
        return()
    endif()
    file(WRITE "${check_SCRATCH_FILE}" "${printed}")
    message(SEND_ERROR "${check_WHAT} differs:\n${check_GIVEN}\n"
                       "the code gives (also in ${check_SCRATCH_FILE}):\n${printed}")
endfunction()
