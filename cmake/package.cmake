# CPack: a .deb for Linux, a .zip for the Windows build.
#
#   cpack --preset deb                        (after building the default preset)
#   cmake --build <build dir> --target package  (any build; ZIP when WIN32)

set(CPACK_PACKAGE_NAME zeverive)
set(CPACK_PACKAGE_VENDOR "ZEVERIVE")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZEVERIVE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${ZEVERIVE_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Varikon 2.0 drum kits into WAV files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "zeverive unpacks the drum-kit files of the Varikon 2.0 drum program\n"
    "(.drumkit) into single WAV files, one mono 16-bit 44,100 Hz file for\n"
    "each sample of a kit, written into the current directory. Wildcards\n"
    "select many kits at once, and existing files are never overwritten.")
if(ZEVERIVE_PAGE)
    string(APPEND CPACK_PACKAGE_DESCRIPTION "\n"
        "/usr/share/zeverive/zeverive.html is the same program as a web page\n"
        "for any browser: it shows and plays every sample and saves the kits\n"
        "as folders for drum players, without a console.")
endif()
# The installed binary carries no debug information for the user to pay for.
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack_directory_modes.cmake)

# CPack stamps every file of a package with SOURCE_DATE_EPOCH, and strip
# the exe's header, when it is set; a packager's own wins over the one the
# configure run found (reproducible.cmake).  A zip holds local times, so
# it is written in UTC, the same in every time zone.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/cpack_project.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "@zeverive_source_date_epoch@" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} @zeverive_source_date_epoch@)
endif()
set(ENV{TZ} UTC0)
]])

# The zip is named here, not left to CPack, so the test of the zip knows the
# name (include(CPack) leaves CPACK_PACKAGE_FILE_NAME set to the source
# package's); the native build knows it too, for the zip of the x86_64 exe
# it cross-builds.  CPack calls every non-MSVC Windows build "win32",
# 64-bit or not.
if(WIN32 AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(zeverive_windows_system_name win32)
else()
    set(zeverive_windows_system_name win64)
endif()
set(zeverive_zip_name ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${zeverive_windows_system_name})

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME ${zeverive_windows_system_name})
    set(CPACK_PACKAGE_FILE_NAME ${zeverive_zip_name})
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_NAME zeverive)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZEVERIVE_MAINTAINER})
    set(CPACK_DEBIAN_PACKAGE_SECTION sound)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZEVERIVE_HOMEPAGE})
    # Depends comes from the libraries the binary really links (dpkg-shlibdeps).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
