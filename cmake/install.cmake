# `cmake --install` and the packages made from it by CPack.
#
# Linux and other Unix hosts: the binary into bin/, the man page into
# share/man/man1/ and the copyright and changelog into share/doc/zeverive/,
# the last three gzipped where Debian policy wants it, and the web page into
# share/zeverive/; CMAKE_INSTALL_PREFIX and DESTDIR work as usual.  Windows:
# the exe, README.txt, LICENSE.txt, the demo kit and the web page side by
# side, the way a zip is unpacked and used there.  The page is left out
# where the build has none (no emcc).
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/licence.cmake)

set(ZEVERIVE_MAINTAINER "ZEVERIVE maintainers <${ZEVERIVE_CONTACT}>" CACHE STRING
    "Maintainer named in the packages, as \"Name <address>\"")

set(zeverive_man_page ${PROJECT_SOURCE_DIR}/man/zeverive.1)
set(zeverive_staging ${PROJECT_BINARY_DIR}/packaging)

if(WIN32)
    install(TARGETS zeverive RUNTIME DESTINATION .)
    set(zeverive_page_paragraph "")
    if(ZEVERIVE_PAGE)
        string(CONCAT zeverive_page_paragraph
            "WITHOUT A CONSOLE\n"
            "-----------------\n"
            "\n"
            "Open zeverive.html, beside the exe, in a web browser. Choose kits, see\n"
            "and play their samples, and download them as kit folders in one zip:\n"
            "WAV files and instrument files for Hydrogen, DrumGizmo, SoundFont 2\n"
            "and SFZ. The page runs the same program; your kits never leave your\n"
            "computer.\n"
            "\n"
            "- The kits' language, beside the kits, names the code page the kits'\n"
            "  names were written in (see NAMES IN EVERY LANGUAGE). It starts at\n"
            "  the one of your browser's language, and the browser keeps your\n"
            "  choice where it may.\n"
            "- The page tests every kit as -t does and shows the verdict beside\n"
            "  it. Recover damaged kits converts as -r does: past damage, only\n"
            "  whole samples (see DAMAGED KITS).\n"
            "- Download zip saves the kit folders as zeverive-kits.zip, in every\n"
            "  browser. Save to folder writes them into a folder you choose,\n"
            "  never over a file that is there; only Chromium-based browsers\n"
            "  (Chrome, Edge, Opera) can, and only they show the button.\n"
            "\n"
            "\n")
    endif()
    # Notepad and the console expect CR LF; the sources stay LF in git.
    # NEWLINE_STYLE converts the template's own line ends only, not those
    # of what it puts in, hence two steps.
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in
                   ${zeverive_staging}/README-lf.txt @ONLY)
    configure_file(${zeverive_staging}/README-lf.txt
                   ${zeverive_staging}/README.txt @ONLY NEWLINE_STYLE CRLF)
    configure_file(${zeverive_licence_file} ${zeverive_staging}/LICENSE.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${zeverive_staging}/README.txt ${zeverive_staging}/LICENSE.txt
                  ${PROJECT_SOURCE_DIR}/examples/demo.drumkit
            DESTINATION .)
    if(ZEVERIVE_PAGE)
        install(FILES ${ZEVERIVE_PAGE} DESTINATION .)
    endif()
else()
    install(TARGETS zeverive RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(ZEVERIVE_PAGE)
        install(FILES ${ZEVERIVE_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/zeverive)
    endif()

    configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in
                   ${zeverive_staging}/copyright @ONLY)
    install(FILES ${zeverive_staging}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

    # Dated like the sources, not like the configure run: string(TIMESTAMP)
    # takes SOURCE_DATE_EPOCH (reproducible.cmake), without one, today.
    string(TIMESTAMP zeverive_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
                   ${zeverive_staging}/changelog @ONLY)

    find_program(ZEVERIVE_GZIP gzip)
    if(ZEVERIVE_GZIP)
        # -n leaves out name and time stamp, for the same reason.
        add_custom_command(
            OUTPUT ${zeverive_staging}/zeverive.1.gz
            COMMAND ${CMAKE_COMMAND} -E copy ${zeverive_man_page} ${zeverive_staging}/zeverive.1
            COMMAND ${ZEVERIVE_GZIP} -9nf ${zeverive_staging}/zeverive.1
            DEPENDS ${zeverive_man_page}
            COMMENT "Compressing the man page"
            VERBATIM)
        add_custom_command(
            OUTPUT ${zeverive_staging}/changelog.gz
            COMMAND ${ZEVERIVE_GZIP} -9nkf ${zeverive_staging}/changelog
            DEPENDS ${zeverive_staging}/changelog
            COMMENT "Compressing the changelog"
            VERBATIM)
        add_custom_target(zeverive_docs ALL DEPENDS
            ${zeverive_staging}/zeverive.1.gz ${zeverive_staging}/changelog.gz)
        install(FILES ${zeverive_staging}/zeverive.1.gz
                DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        install(FILES ${zeverive_staging}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
    else()
        message(STATUS "gzip not found: man page and changelog are installed uncompressed")
        install(FILES ${zeverive_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        install(FILES ${zeverive_staging}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
