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
# The installed binary carries no debug information for the user to pay for.
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    # CPack calls every non-MSVC Windows build "win32", 64-bit or not.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_SYSTEM_NAME win64)
    else()
        set(CPACK_SYSTEM_NAME win32)
    endif()
    # Named here, not left to CPack, so the test of the zip knows the name
    # (include(CPack) leaves CPACK_PACKAGE_FILE_NAME set to the source
    # package's).
    set(zeverive_zip_name ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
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
