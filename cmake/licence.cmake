# LICENSE is the one place the licence is written; the Debian copyright
# file, the zip's README.txt and the exe's version resource take their
# words from it:
#   zeverive_copyright_line     "Copyright (c) 2026 The ZEVERIVE authors"
#   zeverive_copyright_holders  "2026 The ZEVERIVE authors"
#   zeverive_licence_dep5       the permission text as the body of a
#                               copyright file's License paragraph
include_guard(GLOBAL)

set(zeverive_licence_file ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zeverive_licence_file})
file(READ ${zeverive_licence_file} zeverive_licence_text)
if(NOT zeverive_licence_text MATCHES "^MIT License\n\n(Copyright \\(c\\) ([^\n]+))\n\n(.+[^\n])\n*$")
    message(FATAL_ERROR "${zeverive_licence_file}: not the MIT License with one copyright line")
endif()
set(zeverive_copyright_line "${CMAKE_MATCH_1}")
set(zeverive_copyright_holders "${CMAKE_MATCH_2}")
# One space before every line, and a blank line written as " .".
string(REPLACE "\n\n" "\n.\n" zeverive_licence_dep5 "${CMAKE_MATCH_3}")
string(REPLACE "\n" "\n " zeverive_licence_dep5 " ${zeverive_licence_dep5}")
