# Run by CPack on its staging tree before it packs it (CPACK_PRE_BUILD_SCRIPTS
# in package.cmake).  The directories it made there took their modes from
# the packager's umask, and CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS is
# no help, the umask still applies to it; with 077 a .deb would install
# /usr/share/doc/zeverive readable by root alone.  Every directory of a
# package is 0755.  Files have fixed modes from their install() rules.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
