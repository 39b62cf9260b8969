# Inlines the page into one file: styles, the page's script, and the worker
# (the tool's module and its glue) as a script block the page starts from a
# blob: URL.
#   cmake -DPAGE_DIR=web/page -DMODULE=zeverive.js -DVERSION=1.0 -DOUTPUT=zeverive.html
#         -DNOTE_NAMES=src/instrument/note_map.cpp -P assemble.cmake
cmake_minimum_required(VERSION 3.25)
function(read_parts variable)
    set(text "")
    foreach(part IN LISTS ARGN)
        file(READ ${part} content)
        # The HTML parser ends a script block at the first "</script" and
        # treats "<!--" in it specially: neither may occur inside.
        string(TOLOWER "${content}" lowered)
        string(FIND "${lowered}" "</script" closing)
        string(FIND "${content}" "<!--" comment)
        if(NOT closing EQUAL -1 OR NOT comment EQUAL -1)
            message(FATAL_ERROR "${part} holds \"</script\" or \"<!--\" and can't be inlined")
        endif()
        string(APPEND text "${content}\n")
    endforeach()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${PAGE_DIR}/index.html page)
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(READ ${PAGE_DIR}/style.css style)
read_parts(script ${PAGE_DIR}/text.js ${PAGE_DIR}/zip_read.js ${PAGE_DIR}/zip_write.js ${PAGE_DIR}/log.js ${PAGE_DIR}/output.js ${PAGE_DIR}/app.js)
# The note select names the notes as the tool does: its table, quoted
# strings between commas, is an array's contents in JavaScript too.
file(READ ${NOTE_NAMES} note_source)
string(REGEX MATCH "general_midi_names = {([^}]*)}" found "${note_source}")
set(name_list "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "\"[^\"]+\"" names "${name_list}")
list(LENGTH names name_count)
if(NOT name_count EQUAL 47)
    message(FATAL_ERROR "${NOTE_NAMES}: found ${name_count} General MIDI names, not 47")
endif()
string(REPLACE "/*@GENERAL_MIDI_NAMES@*/" "${name_list}" script "${script}")
read_parts(worker ${MODULE} ${PAGE_DIR}/crc32.js ${PAGE_DIR}/worker.js)

string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@SCRIPT@*/" "${script}" page "${page}")
string(REPLACE "/*@WORKER@*/" "${worker}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
