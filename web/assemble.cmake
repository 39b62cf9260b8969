# Inlines the page into one file: styles, the page's script, and the worker
# (the tool's module and its glue) as a script block the page starts from a
# blob: URL.
#   cmake -DPAGE_DIR=web/page -DMODULE=zeverive.js -DVERSION=1.0 -DOUTPUT=zeverive.html -P assemble.cmake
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
read_parts(script ${PAGE_DIR}/text.js ${PAGE_DIR}/zip_read.js ${PAGE_DIR}/log.js ${PAGE_DIR}/app.js)
read_parts(worker ${MODULE} ${PAGE_DIR}/zip_write.js ${PAGE_DIR}/worker.js)

string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@SCRIPT@*/" "${script}" page "${page}")
string(REPLACE "/*@WORKER@*/" "${worker}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
