# The man page's EVENTS section lists every event of the tool's catalogue,
# each with its fields and its lines as the catalogue makes them, and says
# what every field means:
#   cmake -DEVENTS=zeverive-events -DMAN_PAGE=man/zeverive.1
#         -DSCRATCH=dir -P check_events.cmake
# What the catalogue printed for a part that differs is left in SCRATCH.
cmake_policy(VERSION 3.25)

function(printed_by_catalogue out form)
    execute_process(COMMAND ${EVENTS} ${form} OUTPUT_VARIABLE printed RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "zeverive-events ${form} failed: ${status}")
    endif()
    set(${out} "${printed}" PARENT_SCOPE)
endfunction()

# The text after `start` up to the first `stop` after it.
function(text_after text start stop out)
    string(FIND "${text}" "${start}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no '${start}' in the man page")
    endif()
    string(LENGTH "${start}" start_length)
    math(EXPR at "${at} + ${start_length}")
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(FIND "${rest}" "${stop}" end)
    if(end EQUAL -1)
        message(FATAL_ERROR "no '${stop}' after '${start}' in the man page")
    endif()
    string(SUBSTRING "${rest}" 0 ${end} between)
    set(${out} "${between}" PARENT_SCOPE)
endfunction()

file(READ ${MAN_PAGE} page)
set(wrong FALSE)

# The list of events: from its first item to the next subsection.
text_after("${page}" "\n.SS \"Every event\"\n" "\n.SS " events)
string(FIND "${events}" ".TP\n" first)
string(SUBSTRING "${events}" ${first} -1 events)
string(APPEND events "\n")
printed_by_catalogue(catalogue man)
if(NOT events STREQUAL catalogue)
    file(WRITE "${SCRATCH}/events.txt" "${catalogue}")
    message(SEND_ERROR "the man page's events differ from the catalogue's; it gives (also in "
                       "${SCRATCH}/events.txt):\n${catalogue}")
    set(wrong TRUE)
endif()

# The fields: the heading of each item, in byte order.
text_after("${page}" "\n.SS \"Every field\"\n" "\n.SH " fields)
string(REGEX MATCHALL "\\.TP\n\\.B [a-z_]+" headings "${fields}")
set(documented "")
foreach(heading IN LISTS headings)
    string(REGEX REPLACE "^\\.TP\n\\.B " "" key "${heading}")
    string(APPEND documented "${key}\n")
endforeach()
printed_by_catalogue(keys fields)
if(NOT documented STREQUAL keys)
    file(WRITE "${SCRATCH}/fields.txt" "${keys}")
    message(SEND_ERROR "the man page's fields differ from the catalogue's keys:\n${documented}\n"
                       "the catalogue has (also in ${SCRATCH}/fields.txt):\n${keys}")
    set(wrong TRUE)
endif()
if(NOT wrong)
    message(STATUS "the man page documents every event and every field")
endif()
