# `cmake --install build/dev --prefix P` lays ventarw out as an installed
# program: P/bin/ventarw, the module it starts in P/lib/ventarw (where the
# program looks beside its own folder; a fixed folder, not the multiarch
# library folder, since no other program loads it), the manual pages in
# P/share/man and the README, docs and examples in P/share/doc/ventarw.
set(BRENVIK_MODULE_INSTALL_DIR lib/ventarw)

install(TARGETS ventarw RUNTIME DESTINATION bin)
install(TARGETS brenvik LIBRARY DESTINATION ${BRENVIK_MODULE_INSTALL_DIR})

# ventarw(1), written from the program's own --help texts when it is built.
set(BRENVIK_MAN_DIR ${PROJECT_BINARY_DIR}/man/man1)
add_custom_command(
  OUTPUT ${BRENVIK_MAN_DIR}/ventarw.1
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BRENVIK_MAN_DIR}
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/ventarw_man.sh $<TARGET_FILE:ventarw> ${PROJECT_VERSION} ${BRENVIK_MAN_DIR}/ventarw.1
  DEPENDS ventarw ${PROJECT_SOURCE_DIR}/cmake/ventarw_man.sh
  COMMENT "Writing the manual page ventarw.1"
  VERBATIM)
add_custom_target(ventarw_program_man ALL DEPENDS ${BRENVIK_MAN_DIR}/ventarw.1)
install(FILES ${BRENVIK_MAN_DIR}/ventarw.1 DESTINATION share/man/man1)
# The script language's page, ventarw-scripts(7), made from docs/scripts.md.
install(FILES ${VENTARW_SCRIPTS_MAN_PAGE} DESTINATION share/man/man7)

install(FILES README.md DESTINATION share/doc/ventarw)
# The README's links lead into docs/ and examples/: they keep their places.
install(DIRECTORY docs/ DESTINATION share/doc/ventarw/docs FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
install(DIRECTORY examples/ DESTINATION share/doc/ventarw/examples)

# Everything the rules above install that the build makes: what a build must
# have made before `cmake --install` (scripts/demo builds it).
add_custom_target(installable DEPENDS ventarw brenvik ventarw_program_man ventarw_man)
