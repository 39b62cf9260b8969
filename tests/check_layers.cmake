# Every folder of src/ includes only from the folders below it, so that the
# host's seam knows no kit and no WAV file, and the instrument writers know
# no kit reader:
#   cmake -DSOURCE=src -P check_layers.cmake
# A new folder gets its row here, with the folders it may use.
cmake_minimum_required(VERSION 3.25)
# The names below are taken relative to it, so it is made whole first.
file(REAL_PATH ${SOURCE} SOURCE)

# The rules of text (UTF-8, case folding, ASCII case, wildcards, the device
# names of Windows) live with the names but depend on nothing, so the host's
# search and paths may ask them too: a row may name single headers, and these
# files include none but each other.
set(text_rules names/text.h names/utf8.h)
set(text_rules_files ${text_rules} names/utf8.cpp names/case_fold.cpp names/wildcard.cpp names/device_name.cpp)

set(below_platform ${text_rules})
set(below_names platform)
set(below_report names platform)
set(below_publish report names platform)
set(below_wav publish report names platform)
# The SoundFont holds the samples' sound in the WAV files' byte order.
set(below_instrument wav publish report names platform)
set(below_kit wav publish report names platform)
set(below_driver kit instrument wav publish report names platform)

set(wrong "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(folder ${folders})
    if(NOT IS_DIRECTORY ${SOURCE}/${folder})
        continue()
    endif()
    if(NOT DEFINED below_${folder})
        string(APPEND wrong "src/${folder} has no row in tests/check_layers.cmake\n")
        continue()
    endif()
    file(GLOB sources ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp)
    foreach(source ${sources})
        file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
        file(RELATIVE_PATH own ${SOURCE} ${source})
        foreach(line ${includes})
            string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
            string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" used_file "${line}")
            if(own IN_LIST text_rules_files)
                if(NOT used_file IN_LIST text_rules)
                    string(APPEND wrong "src/${own}: ${line} (the rules of text may use: ${text_rules})\n")
                endif()
            elseif(NOT used STREQUAL folder AND NOT used IN_LIST below_${folder} AND
                   NOT used_file IN_LIST below_${folder})
                string(APPEND wrong "src/${own}: ${line} (src/${folder} may use: ${below_${folder}})\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "includes that point up or sideways:\n${wrong}")
endif()
message(STATUS "every folder of src/ includes only from below it")
