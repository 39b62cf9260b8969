# The man page's NOTE MAP section must be the one the code prints from its
# own tables, so the page and the note map can't drift apart:
#   cmake -DKITFOLDER=... -DPAGE=man/zeverive.1 -DSCRATCH=file -P check_note_map.cmake
# To bring the page up to date, put `zeverive-kitfolder notemap` in place of
# the section.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/document_check.cmake)

file(READ ${PAGE} page)
# The section runs to the next one's heading, its last line's end included.
text_between("${page}" ".SH \"NOTE MAP\"\n" "\n.SH " section)
expect_printed(WHAT "the NOTE MAP section of ${PAGE}" GIVEN "${section}\n" SCRATCH_FILE ${SCRATCH}
               COMMAND ${KITFOLDER} notemap)
