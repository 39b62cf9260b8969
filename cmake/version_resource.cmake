# The Windows exe's version resource: product name, version, description
# and copyright, as Explorer shows them under Properties > Details.
# tests/package/check_exe.sh reads them back.
if(NOT WIN32)
    return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/licence.cmake)
enable_language(RC)

# FILEVERSION wants four numbers; the project's version has two or three.
set(zeverive_version_commas ${PROJECT_VERSION_MAJOR})
foreach(part MINOR PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
        string(APPEND zeverive_version_commas ",0")
    else()
        string(APPEND zeverive_version_commas ",${PROJECT_VERSION_${part}}")
    endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/zeverive.rc.in
               ${PROJECT_BINARY_DIR}/packaging/zeverive.rc @ONLY)
target_sources(zeverive PRIVATE ${PROJECT_BINARY_DIR}/packaging/zeverive.rc)
