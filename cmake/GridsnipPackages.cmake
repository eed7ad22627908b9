# The packages cpack makes: a Debian package (cpack -G DEB) and, from a
# Windows build, a ZIP (cpack -G ZIP). Only for gridsnip as the top-level project.
# `cpack -G DEB` in a build folder configured with -DCMAKE_INSTALL_PREFIX=/usr
# makes gridsnip_VERSION_ARCH.deb holding what `cmake --install` installs, under
# /usr (the library in the multiarch folder, which GNUInstallDirs picks only for
# that prefix); the dependencies come from dpkg-shlibdeps (package dpkg-dev).
# docs/packaging.md says what lintian finds in it and why.
if(PROJECT_IS_TOP_LEVEL)
  set(CPACK_PACKAGE_NAME gridsnip)
  set(CPACK_PACKAGE_VENDOR "gridsnip developers")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
  set(CPACK_PACKAGE_DESCRIPTION "gridsnip cuts a rectangular window out of an ArcGIS ASCII grid and
writes it as an ArcGIS ASCII grid again, keeping every value exact. The
package holds the command, its manual page, and the grid library it is built
on (headers, CMake package and pkg-config file).")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  # A Windows build packs its install as it is (`cpack -G ZIP` gives
  # gridsnip-VERSION-win64.zip); a Debian package goes under /usr.
  if(NOT WIN32)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  endif()
  # Read by gridsnipCPackOptions.cmake, which refuses a DEB of another prefix.
  set(CPACK_GRIDSNIP_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "gridsnip developers")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A shared build ships libgridsnip.so.1: declare it, and have dpkg's ldconfig
  # trigger run (cpack's own postinst and postrm also call ldconfig).
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/gridsnipCPackOptions.cmake)
  include(CPack)
endif()
