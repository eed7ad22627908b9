# What `cmake --install` puts where (docs/packaging.md lists it): the command,
# the library and its headers, the manual page, the header recipe, and the
# documents Debian asks for. The CMake package, the pkg-config file and the
# packages have files of their own.
install(TARGETS gridsnip_exe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS gridsnip EXPORT gridsnipTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Unspecified
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The manual page is installed compressed, as man finds it and Debian wants it
# (gzip -9n: no name or time stamp inside, so the same page gives the same bytes).
find_program(GRIDSNIP_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/gridsnip.1.gz
    COMMAND ${GRIDSNIP_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/gridsnip.1 > ${PROJECT_BINARY_DIR}/gridsnip.1.gz
    DEPENDS docs/gridsnip.1 VERBATIM)
add_custom_target(gridsnip_manual_page ALL DEPENDS ${PROJECT_BINARY_DIR}/gridsnip.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/gridsnip.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Windows has no man: there the page also goes out as plain text (no bold,
# underline or escape sequences), rendered by the build machine's groff.
if(WIN32)
  find_program(GRIDSNIP_GROFF groff REQUIRED)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/gridsnip.txt
      COMMAND ${GRIDSNIP_GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/docs/gridsnip.1
              > ${PROJECT_BINARY_DIR}/gridsnip.txt
      DEPENDS docs/gridsnip.1 VERBATIM)
  add_custom_target(gridsnip_manual_text ALL DEPENDS ${PROJECT_BINARY_DIR}/gridsnip.txt)
  install(FILES ${PROJECT_BINARY_DIR}/gridsnip.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The recipe for header variants, where the manual page says it is (Debian
# keeps a package's examples in share/doc/PACKAGE/examples).
install(FILES examples/to_gridsnip.awk DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The licence has one home, LICENSE; the installed copyright file (Debian's
# machine-readable format, share/doc/gridsnip/copyright) is made from it.
file(READ LICENSE gridsnip_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" gridsnip_match "${gridsnip_license}")
set(GRIDSNIP_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${gridsnip_license}" "Permission is hereby granted" gridsnip_start)
string(SUBSTRING "${gridsnip_license}" ${gridsnip_start} -1 GRIDSNIP_LICENSE_TEXT)
string(STRIP "${GRIDSNIP_LICENSE_TEXT}" GRIDSNIP_LICENSE_TEXT)
# The format's continuation lines: one blank in front, an empty line as " .".
string(REPLACE "\n\n" "\n.\n" GRIDSNIP_LICENSE_TEXT "${GRIDSNIP_LICENSE_TEXT}")
string(REPLACE "\n" "\n " GRIDSNIP_LICENSE_TEXT " ${GRIDSNIP_LICENSE_TEXT}")
configure_file(cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The release history, docs/changelog, in Debian's changelog format (a package
# built by its own authors carries it as share/doc/gridsnip/changelog.gz); its
# newest entry names this version.
file(STRINGS docs/changelog gridsnip_changelog_top LIMIT_COUNT 1)
if(NOT gridsnip_changelog_top MATCHES "^gridsnip \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "docs/changelog's newest entry is not version ${PROJECT_VERSION}: "
                      "${gridsnip_changelog_top}")
endif()
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND ${GRIDSNIP_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
    DEPENDS docs/changelog VERBATIM)
add_custom_target(gridsnip_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
