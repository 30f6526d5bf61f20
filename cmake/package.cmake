# What `cmake --install` puts below a prefix and what `cpack -G DEB` packs: the four programs, the
# server module (versioned, with its SONAME link), the README and the Python host example, and
# man pages made at build time from each program's --help and --version by help2man (gzipped, as
# Debian keeps them). Tests, benchmarks and
# fuzzers are never installed.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/install_dirs.cmake)

set(veld_programs veld-j2cb veld-catalog veld-table veld-mkcatalog)
install(TARGETS ${veld_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS VELD_J2CB LIBRARY DESTINATION ${VELD_INSTALL_MODULEDIR} NAMELINK_SKIP)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/convert_catalog.py
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# One man page per program, from what its --help and --version print.
find_program(VELD_HELP2MAN help2man)
if(VELD_HELP2MAN)
  set(veld_man_veld-j2cb "convert an old photo catalog into the new catalog")
  set(veld_man_veld-catalog "create, dump and check a catalog directory")
  set(veld_man_veld-table "look into and make xBase tables and their indexes")
  set(veld_man_veld-mkcatalog "write an old photo catalog for tests and trials")
  set(pages)
  foreach(program ${veld_programs})
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${VELD_HELP2MAN} --no-info --section=1 --name=${veld_man_${program}} --output=${page}
              $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program}
      COMMENT "Writing the man page of ${program}"
      VERBATIM)
    list(APPEND pages ${page}.gz)
  endforeach()
  add_custom_target(veld_man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no man pages (scripts/deps.sh installs it)")
endif()

set(CPACK_PACKAGE_NAME veld)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "veld maintainers <veld@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of old photo catalogs into the new xBase catalog")
set(CPACK_PACKAGE_DESCRIPTION
    "Converts an old photo catalog (ImageCatalog.mdb) into a catalog of xBase tables, from the command
line (veld-j2cb) or from a program through the in-process server VELD_J2CB; with tools to inspect
catalogs and tables (veld-catalog, veld-table) and to write sample old catalogs (veld-mkcatalog).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3)
include(CPack)
