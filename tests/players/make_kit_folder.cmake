# A fresh kit folder for the player tests, made by the tool itself from one
# of the fixture kits:
#   cmake -DKITFOLDER=... -DZEVERIVE=... -DKIND=demo|hostile|crowd|groove|layers|takes -DFOLDER=... -P make_kit_folder.cmake
# The folder the tool makes is named after the kit; it is moved to FOLDER so
# the checks find it under a plain name.
get_filename_component(scratch ${FOLDER} DIRECTORY)
set(kits ${scratch}/kits)
set(out ${scratch}/out)
file(REMOVE_RECURSE ${FOLDER} ${kits} ${out})
execute_process(COMMAND ${KITFOLDER} kit ${KIND} ${kits} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "zeverive-kitfolder kit ${KIND} failed: ${made}")
endif()
execute_process(COMMAND ${ZEVERIVE} -i hydrogen,drumgizmo,sf2,sfz,timidity -d ${out} ${kits}/*.drumkit
    OUTPUT_VARIABLE log RESULT_VARIABLE converted)
message(STATUS "${log}")
if(NOT converted EQUAL 0)
    message(FATAL_ERROR "zeverive -i failed on the ${KIND} kit: status ${converted}")
endif()
file(GLOB folders LIST_DIRECTORIES true ${out}/*)
list(LENGTH folders count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "zeverive made ${count} folders for the ${KIND} kit, not one")
endif()
file(RENAME ${folders} ${FOLDER})
