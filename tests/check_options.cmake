# The documents name every option of the tool's option table and no other,
# in its order and spelled as the table makes them, and their tables of
# what goes together have a line for each mode of the option table, in its
# order, that says what the option table refuses:
#   cmake -DOPTIONS=zeverive-options -DMAN_PAGE=man/zeverive.1
#         -DREADME=README.md -DREADME_TXT=packaging/README.txt.in
#         -DSCRATCH=dir -P check_options.cmake
# Each document has a reader below for its option list and one for its table
# of what goes together, and `zeverive-options FORM` prints what the option
# table says in the same form; what it printed for a document that differs
# is left in SCRATCH. A new document is a form in tools/options.cpp, its two
# readers and its lines at the end.

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/document_check.cmake)

# Lines of text as a list, each ';' in them written "<semicolon>" (a list
# would split there).
function(lines_of text out)
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# One line of a table of what goes together, for the option `mode`:
# "-t refuses -d -i; takes -v", each list in byte order. `names` and
# `cells` are the table's options and the mode's cells, in one order; the
# mode's own cell is left out, an empty or missing one goes into neither
# list.
function(with_line mode names cells out)
    set(refused "")
    set(taken "")
    foreach(name cell IN ZIP_LISTS names cells)
        if(name STREQUAL mode OR name STREQUAL "" OR cell STREQUAL "<empty>" OR cell STREQUAL "")
            continue()
        elseif(cell STREQUAL "refused")
            list(APPEND refused "${name}")
        else()
            list(APPEND taken "${name}")
        endif()
    endforeach()
    list(SORT refused)
    list(SORT taken)
    list(JOIN refused " " refused)
    list(JOIN taken " " taken)
    string(STRIP "${mode} refuses ${refused}" line)
    string(STRIP "${line}; takes ${taken}" line)
    set(${out} "${line}" PARENT_SCOPE)
endfunction()

# ---- the man page ----------------------------------------------------------

# The heading line of each .TP item before the first subsection of OPTIONS.
function(man_option_list page out)
    text_between("${page}" "\n.SH OPTIONS\n" "\n.SS " section)
    lines_of("${section}" lines)
    set(headings "")
    set(after_tp FALSE)
    foreach(line IN LISTS lines)
        if(after_tp)
            string(APPEND headings "${line}\n")
        endif()
        if(line STREQUAL ".TP")
            set(after_tp TRUE)
        else()
            set(after_tp FALSE)
        endif()
    endforeach()
    set(${out} "${headings}" PARENT_SCOPE)
endfunction()

# The example block that begins "with": a column for each mode, a row for
# each option, each cell a word ("\\(em" where a mode meets itself).
function(man_with_table page lines_out)
    text_between("${page}" "\n.EX\nwith " "\n.EE\n" block)
    string(REPLACE "\\-" "-" block "${block}")
    string(REPLACE "\\(em" "<empty>" block "${block}")
    lines_of("${block}" rows)
    list(REMOVE_AT rows 0 1)  # the empty line before .EX, and .EX
    list(POP_FRONT rows header)
    string(REGEX MATCHALL "[^ ]+" modes "${header}")
    list(REMOVE_AT modes 0)  # "with"
    list(LENGTH modes mode_count)
    math(EXPR last_mode "${mode_count} - 1")
    set(names "")
    foreach(row IN LISTS rows)
        string(REGEX MATCHALL "[^ ]+" cells "${row}")
        list(POP_FRONT cells name)
        list(APPEND names "${name}")
        list(LENGTH cells cell_count)
        foreach(index RANGE ${last_mode})
            set(cell "<empty>")
            if(index LESS cell_count)
                list(GET cells ${index} cell)
            endif()
            list(APPEND cells_${index} "${cell}")
        endforeach()
    endforeach()
    set(lines "")
    set(index 0)
    foreach(mode IN LISTS modes)
        with_line("${mode}" "${names}" "${cells_${index}}" line)
        string(APPEND lines "${line}\n")
        math(EXPR index "${index} + 1")
    endforeach()
    set(${lines_out} "${lines}" PARENT_SCOPE)
endfunction()

# ---- README.md -------------------------------------------------------------

# The cells of a Markdown table row, without the outer bars and blanks;
# an empty cell is "<empty>".
function(markdown_cells row out)
    string(REGEX REPLACE "^\\|(.*)\\|$" "\\1" inner "${row}")
    string(REPLACE "|" ";" cells "${inner}")
    set(stripped "")
    foreach(cell IN LISTS cells)
        string(STRIP "${cell}" cell)
        if(cell STREQUAL "")
            set(cell "<empty>")
        endif()
        list(APPEND stripped "${cell}")
    endforeach()
    set(${out} "${stripped}" PARENT_SCOPE)
endfunction()

# The rows of the Markdown table whose header line is `header`.
function(markdown_rows text header out)
    text_between("${text}" "\n${header}\n" "\n\n" table)
    lines_of("${table}" rows)
    list(REMOVE_AT rows 0 1 2)  # the empty line before it, the header, the rule
    set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# The first cell of each row of "| option | what it does |".
function(readme_option_list text out)
    markdown_rows("${text}" "| option | what it does |" rows)
    set(cells "")
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^\\| ([^|]*[^ |]) +\\|" first "${row}")
        string(APPEND cells "${CMAKE_MATCH_1}\n")
    endforeach()
    set(${out} "${cells}" PARENT_SCOPE)
endfunction()

# The table whose first header cell is "with": a row for each mode, a
# column for each option, the mode's own cell empty.
function(readme_with_table text lines_out)
    string(REGEX MATCH "\n\\| with \\|[^\n]*" header "${text}")
    string(STRIP "${header}" header)
    markdown_rows("${text}" "${header}" rows)
    string(REPLACE "`" "" header "${header}")
    markdown_cells("${header}" names)
    list(REMOVE_AT names 0)
    set(lines "")
    foreach(row IN LISTS rows)
        string(REPLACE "`" "" row "${row}")
        markdown_cells("${row}" cells)
        list(POP_FRONT cells mode)
        with_line("${mode}" "${names}" "${cells}" line)
        string(APPEND lines "${line}\n")
    endforeach()
    set(${lines_out} "${lines}" PARENT_SCOPE)
endfunction()

# ---- README.txt --------------------------------------------------------------

# The section of the Windows guide under `heading`, to the two blank lines
# that end it.
function(guide_section text heading out)
    text_between("${text}" "\n${heading}\n" "\n\n\n" section)
    set(${out} "${section}" PARENT_SCOPE)
endfunction()

# The first column of ALL OPTIONS: each line that starts an option two
# blanks in, up to the two blanks before its text. "/?" is the help switch
# the Windows host adds of its own, no row of the table.
function(guide_option_list text out)
    guide_section("${text}" "ALL OPTIONS" section)
    lines_of("${section}" lines)
    set(cells "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^  (-[^ ]*( [^ ]+)*)")
            string(REPLACE ", /?" "" cell "${CMAKE_MATCH_1}")
            string(APPEND cells "${cell}\n")
        endif()
    endforeach()
    set(${out} "${cells}" PARENT_SCOPE)
endfunction()

# The words of a line and the columns they start in, as two lists.
function(words_and_columns line words_out columns_out)
    set(words "")
    set(columns "")
    set(column 0)
    while(line MATCHES "^( *)([^ ]+)(.*)$")
        string(LENGTH "${CMAKE_MATCH_1}" blanks)
        math(EXPR column "${column} + ${blanks}")
        list(APPEND words "${CMAKE_MATCH_2}")
        list(APPEND columns "${column}")
        string(LENGTH "${CMAKE_MATCH_2}" word_length)
        math(EXPR column "${column} + ${word_length}")
        set(line "${CMAKE_MATCH_3}")
    endwhile()
    set(${words_out} "${words}" PARENT_SCOPE)
    set(${columns_out} "${columns}" PARENT_SCOPE)
endfunction()

# The table of plain text whose first line begins "with": a column for each
# option, a row for each mode. A cell may run into the column after it
# ("refused" is wider than "-r"), so a word belongs to the last column that
# starts at or before it; a column without a word is empty.
function(guide_with_table text lines_out)
    text_between("${text}" "\n  with " "\n\n" block)
    string(SUBSTRING "${block}" 1 -1 block)
    lines_of("${block}" rows)
    list(POP_FRONT rows header)
    words_and_columns("${header}" names starts)
    list(REMOVE_AT names 0)  # "with"
    list(REMOVE_AT starts 0)
    list(LENGTH names name_count)
    math(EXPR last_name "${name_count} - 1")
    set(lines "")
    foreach(row IN LISTS rows)
        words_and_columns("${row}" words columns)
        list(POP_FRONT words mode)
        list(POP_FRONT columns)
        set(cells "")
        foreach(index RANGE ${last_name})
            list(APPEND cells "<empty>")
        endforeach()
        foreach(word column IN ZIP_LISTS words columns)
            set(owner -1)
            foreach(index RANGE ${last_name})
                list(GET starts ${index} start)
                if(start LESS_EQUAL column)
                    set(owner ${index})
                endif()
            endforeach()
            if(owner EQUAL -1)
                message(FATAL_ERROR "'${word}' of the row of ${mode} stands before the first column")
            endif()
            list(REMOVE_AT cells ${owner})
            list(INSERT cells ${owner} "${word}")
        endforeach()
        with_line("${mode}" "${names}" "${cells}" line)
        string(APPEND lines "${line}\n")
    endforeach()
    set(${lines_out} "${lines}" PARENT_SCOPE)
endfunction()

# ---- the comparison ----------------------------------------------------------

function(expect_same what given form)
    string(MAKE_C_IDENTIFIER "${what}" scratch_name)
    expect_printed(WHAT "${what}" GIVEN "${given}" SCRATCH_FILE "${SCRATCH}/${scratch_name}.txt"
                   COMMAND ${OPTIONS} ${form})
endfunction()

file(MAKE_DIRECTORY "${SCRATCH}")

file(READ "${MAN_PAGE}" page)
man_option_list("${page}" headings)
expect_same("the man page's OPTIONS" "${headings}" man)
man_with_table("${page}" lines)
expect_same("the man page's table of what goes with each mode" "${lines}" with)

file(READ "${README}" readme)
readme_option_list("${readme}" cells)
expect_same("README.md's table of options" "${cells}" readme)
readme_with_table("${readme}" lines)
expect_same("README.md's table of what goes with each mode" "${lines}" with)

file(READ "${README_TXT}" guide)
guide_option_list("${guide}" cells)
expect_same("README.txt's ALL OPTIONS" "${cells}" readme-txt)
guide_with_table("${guide}" lines)
expect_same("README.txt's table of what goes with each mode" "${lines}" with)
