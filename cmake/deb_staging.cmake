# Run by CPack on the staged tree before it packs the .deb: the manual pages
# gzipped (gzip -9n, no name or time in the header, as Debian builds them),
# the copyright file and the changelog (compressed likewise) in
# usr/share/doc/ventarw, the systemd units in usr/lib/systemd/system.
find_program(GZIP gzip REQUIRED)
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT IS_DIRECTORY ${root}/share/man)
  message(FATAL_ERROR "deb_staging: no manual pages under ${root}")
endif()

file(GLOB_RECURSE pages ${root}/share/man/*)
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND ${GZIP} -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

list(GET CPACK_BRENVIK_DEBIAN_FILES 0 copyright)
list(GET CPACK_BRENVIK_DEBIAN_FILES 1 changelog)
set(doc ${root}/share/doc/ventarw)
file(COPY ${copyright} DESTINATION ${doc} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY ${changelog} DESTINATION ${doc} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND ${GZIP} -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)

file(COPY ${CPACK_BRENVIK_SYSTEMD_UNITS} DESTINATION ${root}/lib/systemd/system
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
