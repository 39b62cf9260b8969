# The man page's NOTE MAP section must be the one the code prints from its
# own tables, so the page and the note map can't drift apart:
#   cmake -DKITFOLDER=... -DPAGE=man/zeverive.1 -P check_note_map.cmake
# To bring the page up to date, put `zeverive-kitfolder notemap` in place of
# the section.
execute_process(COMMAND ${KITFOLDER} notemap OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "zeverive-kitfolder notemap failed: ${status}")
endif()
file(READ ${PAGE} page)
string(FIND "${page}" ".SH \"NOTE MAP\"\n" start)
if(start EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no NOTE MAP section")
endif()
string(SUBSTRING "${page}" ${start} -1 rest)
string(FIND "${rest}" "\n.SH " next)
if(next EQUAL -1)
    set(section "${rest}")
else()
    math(EXPR length "${next} + 1")
    string(SUBSTRING "${rest}" 0 ${length} section)
endif()
if(NOT section STREQUAL printed)
    file(WRITE ${SCRATCH} "${printed}")
    message(FATAL_ERROR "the NOTE MAP section of ${PAGE} differs from the note map's tables; "
                        "the section they give is in ${SCRATCH}")
endif()
message(STATUS "NOTE MAP section matches the note map")
