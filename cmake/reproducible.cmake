# Every build of one commit gives the same bytes, wherever it is built and
# whenever (tests/package/check_reproducible.sh builds twice and compares):
#
# - a time stamp, where one must be written (the changelog's date, the
#   packages' file times), is SOURCE_DATE_EPOCH: taken from the environment
#   when a packager sets it, else the time of the last commit.  Set here for
#   the configure run too, so string(TIMESTAMP) gives it; package.cmake
#   hands it on to CPack.
# - no path of the source or build tree reaches an object file: debug
#   information and __FILE__ name the source tree "." instead.
# - no link time in the Windows exe's header.
set(zeverive_source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(zeverive_source_date_epoch STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        # Only a checkout of this very tree: an unpacked tarball that happens
        # to lie inside some other repository must not take its commits.
        execute_process(
            COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE zeverive_git_top
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(zeverive_git_top AND zeverive_git_top STREQUAL PROJECT_SOURCE_DIR)
            execute_process(
                COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE zeverive_source_date_epoch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        endif()
    endif()
endif()
if(zeverive_source_date_epoch STREQUAL "")
    message(STATUS "reproducible: no SOURCE_DATE_EPOCH and no git history; "
                   "packages carry the time of the build")
else()
    set(ENV{SOURCE_DATE_EPOCH} ${zeverive_source_date_epoch})
endif()

if(WIN32 AND NOT MSVC)
    # A PE header holds a link time: zero, as in any other reproducible exe.
    add_link_options(LINKER:--no-insert-timestamp)
endif()

if(NOT MSVC)
    include(CheckCXXCompilerFlag)
    check_cxx_compiler_flag(-ffile-prefix-map=a=b zeverive_has_file_prefix_map)
    if(zeverive_has_file_prefix_map)
        # The build tree after the source tree: it often lies inside it, and
        # gcc takes the last match, clang the longest.
        add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                            -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
    else()
        message(STATUS "reproducible: ${CMAKE_CXX_COMPILER_ID} has no -ffile-prefix-map; "
                       "binaries hold the build's paths")
    endif()
endif()
