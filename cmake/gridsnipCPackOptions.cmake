# Read by cpack for each package kind it makes. A Debian package declares its
# dependencies through dpkg-shlibdeps; without it cpack would quietly make a
# package that declares none, so that is refused. It installs under /usr, and
# only a build configured for /usr puts the library in the multiarch folder
# and leaves out the command's search path, so any other build is refused too.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(GRIDSNIP_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT GRIDSNIP_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps to declare the package's "
                        "dependencies: install dpkg-dev")
  endif()
  if(NOT CPACK_GRIDSNIP_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "cpack -G DEB needs a build configured with -DCMAKE_INSTALL_PREFIX=/usr "
                        "(this one has ${CPACK_GRIDSNIP_INSTALL_PREFIX})")
  endif()
endif()
