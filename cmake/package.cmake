# `cpack -G DEB` in a build tree makes ventarw_<version>_<arch>.deb: what
# `cmake --install` lays out, under /usr, with the runtime dependencies
# dpkg-shlibdeps finds, the copyright file and changelog Debian's policy asks
# for, and the systemd units (scripts/package builds one; the package test,
# tests/install/package_test, installs it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ventarw)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "brenvik")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stand-in bulletin-board host for the brenvik questionnaire module")
# One string: the extended description's lines, under the summary.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "brenvik is a script-driven questionnaire module for a multi-line bulletin-board\n"
       "host: a sysop writes a dialog script and a result script, callers fill in the\n"
       "dialog, and their answers go into an answers file and their user record.\n"
       "ventarw stands in for the host: it runs, checks and previews questionnaire\n"
       "scripts, and serves them to callers in a browser, over SSH and over telnet,\n"
       "with the user records in SQLite or on a PostgreSQL server.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Seed 06709dd5 maintainers <maintainers@users.noreply.c-seed-06709dd5.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# ventarw_0.1.0_amd64.deb: the Debian file name, without a Debian revision.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Debian wants directories 0755 whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# What a Debian package has beside the installed tree: the manual pages
# compressed, the copyright file, the changelog and the systemd units, laid
# into the staging folder before it is packed.
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
set(BRENVIK_DEBIAN_FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_staging.cmake)
set(CPACK_BRENVIK_DEBIAN_FILES "${BRENVIK_DEBIAN_FILES}")
# The systemd units name /usr/bin/ventarw: they are the package's alone, not
# what `cmake --install` puts under another prefix.
set(CPACK_BRENVIK_SYSTEMD_UNITS ${PROJECT_SOURCE_DIR}/packaging/systemd/ventarw.service
                                ${PROJECT_SOURCE_DIR}/packaging/systemd/ventarw@.service
                                ${PROJECT_SOURCE_DIR}/packaging/systemd/ventarw-web.socket
                                ${PROJECT_SOURCE_DIR}/packaging/systemd/ventarw-ssh.socket
                                ${PROJECT_SOURCE_DIR}/packaging/systemd/ventarw-telnet.socket)

include(CPack)
