# One packaging check, named by CHECK (tests/packaging/CMakeLists.txt passes
# the build's folders and tools). Each works in its own folder WORK, made
# afresh; a failure ends it with a message saying what differs.
#   cmake -DCHECK=tree -DSOURCE=... -DBUILD=... -DWORK=... -DPREFIX=... -P PackagingCheck.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(sample "${SOURCE}/examples/sample.asc")
set(corners -120.496 37.996 -120.446 37.962)

include(${CMAKE_CURRENT_LIST_DIR}/../CheckSupport.cmake)

# expect_same(WHAT A B): two texts must be equal.
function(expect_same what a b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${what} differ:\n--- first\n${a}\n--- second\n${b}")
  endif()
endfunction()

# links_shared(variable PROGRAM): whether PROGRAM needs libgridsnip.so.1 when loaded.
function(links_shared out program)
  run(dynamic ${READELF} -d "${program}")
  string(REGEX MATCH "NEEDED[^\n]*\\[libgridsnip\\.so\\.1\\]" needed "${dynamic}")
  if(needed)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# expect_kind(PROGRAM): a program built against the install links the kind
# of library this build made.
function(expect_kind program)
  links_shared(uses "${program}")
  if(SHARED AND NOT uses)
    message(FATAL_ERROR "${program} does not use libgridsnip.so.1")
  elseif(NOT SHARED AND uses)
    message(FATAL_ERROR "${program} uses libgridsnip.so.1, not the static library")
  endif()
endfunction()

# The programs' output in the build itself: what every installed kind must give.
function(reference_outputs)
  run(quarter "${CONSUMER}" "${sample}")
  run(tour "${TOUR}" "${sample}")
  set(quarter "${quarter}" PARENT_SCOPE)
  set(tour "${tour}" PARENT_SCOPE)
endfunction()

# consumer_from(TREE LIBRARY_FOLDER): the consumer built with the CMake
# package and with pkg-config from an installed TREE (a prefix), and run.
function(expect_consumers tree libdir)
  reference_outputs()
  run(ignored ${CMAKE_COMMAND} -S "${SOURCE}/examples/consumer" -B "${WORK}/consumer"
      -DCMAKE_PREFIX_PATH=${tree} -DCMAKE_CXX_COMPILER=${CXX})
  run(ignored ${CMAKE_COMMAND} --build "${WORK}/consumer")
  run(flags ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${libdir}/pkgconfig
      ${PKG_CONFIG} --cflags --libs gridsnip)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(ignored ${CXX} -o pc-consumer "${SOURCE}/examples/consumer/main.cpp" ${flags})
  foreach(program "${WORK}/consumer/consumer" "${WORK}/pc-consumer")
    expect_kind("${program}")
    run(output ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} "${program}" "${sample}")
    expect_same("${program}'s output and the consumer's in the build" "${output}" "${quarter}")
  endforeach()
endfunction()

if(CHECK STREQUAL "install")
  # The installed tree the other checks share.
  file(REMOVE_RECURSE "${PREFIX}")
  run(ignored ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}")

elseif(CHECK STREQUAL "tree")
  # One include root: include/ holds only gridsnip/, and pkg-config names it
  # alone, asking for no language standard (the default one builds).
  file(GLOB roots RELATIVE "${PREFIX}/include" "${PREFIX}/include/*")
  run(cflags ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig
      ${PKG_CONFIG} --cflags gridsnip)
  string(STRIP "${cflags}" cflags)
  string(REGEX MATCHALL "-I[^ ]*" includes "${cflags}")
  list(TRANSFORM includes REPLACE "^-I" "")
  set(real "")
  foreach(include IN LISTS includes)
    file(REAL_PATH "${include}" include)
    list(APPEND real "${include}")
  endforeach()
  if(NOT roots STREQUAL "gridsnip" OR NOT real STREQUAL "${PREFIX}/include")
    message(FATAL_ERROR "not one include root: include/ holds ${roots}, pkg-config gives ${cflags}")
  endif()
  if(cflags MATCHES "-std=")
    message(FATAL_ERROR "gridsnip.pc forces a language standard: ${cflags}")
  endif()
  # The manual page, compressed; the licence in Debian's format; the header
  # recipe where the manual page says it is.
  run(ignored gzip -t "${PREFIX}/share/man/man1/gridsnip.1.gz")
  file(STRINGS "${PREFIX}/${DOCDIR}/copyright" licence REGEX "^License: Expat$")
  if(NOT licence)
    message(FATAL_ERROR "${PREFIX}/${DOCDIR}/copyright names no Expat licence")
  endif()
  set(recipe "${PREFIX}/${DOCDIR}/examples/to_gridsnip.awk")
  file(READ "${SOURCE}/examples/to_gridsnip.awk" expected)
  if(NOT EXISTS "${recipe}")
    message(FATAL_ERROR "the header recipe is not installed as ${recipe}")
  endif()
  file(READ "${recipe}" installed)
  expect_same("the installed recipe and examples/to_gridsnip.awk" "${installed}" "${expected}")
  file(READ "${SOURCE}/docs/gridsnip.1" page)
  string(FIND "${page}" "share/doc/gridsnip/examples/to_gridsnip.awk" named)
  if(named EQUAL -1)
    message(FATAL_ERROR "the manual page does not name the installed recipe")
  endif()

elseif(CHECK STREQUAL "consumer-cmake" OR CHECK STREQUAL "consumer-pkg-config")
  # The consumer through the CMake package and through pkg-config, and the
  # library's tour through pkg-config alone, from a clean folder.
  expect_consumers("${PREFIX}" "${PREFIX}/${LIBDIR}")
  if(CHECK STREQUAL "consumer-pkg-config")
    reference_outputs()
    run(flags ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig
        ${PKG_CONFIG} --cflags --libs gridsnip)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    run(ignored ${CXX} -o library_tour "${SOURCE}/examples/library_tour.cpp" ${flags})
    expect_kind("${WORK}/library_tour")
    run(output ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${PREFIX}/${LIBDIR} "${WORK}/library_tour"
        "${sample}")
    expect_same("the installed library tour's output and the build's" "${output}" "${tour}")
  endif()

elseif(CHECK STREQUAL "consumer-without-file-set")
  # The include directory reaches CMake versions without header file sets
  # (before 3.23): the targets file sets it outside the file-set block, and
  # the consumer builds with that block cut out.
  file(COPY "${PREFIX}/" DESTINATION "${WORK}/prefix")
  set(targets "${WORK}/prefix/${LIBDIR}/cmake/gridsnip/gridsnipTargets.cmake")
  file(READ "${targets}" text)
  string(REGEX REPLACE "\nif\\(NOT CMAKE_VERSION VERSION_LESS \"3\\.23\\.0\"\\)\n(  [^\n]*\n)*endif\\(\\)\n"
         "\n" cut "${text}")
  if(cut STREQUAL text OR cut MATCHES "FILE_SET"
     OR NOT cut MATCHES "INTERFACE_INCLUDE_DIRECTORIES \"\\\${_IMPORT_PREFIX}/include\"")
    message(FATAL_ERROR "${targets}: no include directory outside the header file set:\n${text}")
  endif()
  file(WRITE "${targets}" "${cut}")
  reference_outputs()
  run(ignored ${CMAKE_COMMAND} -S "${SOURCE}/examples/consumer" -B "${WORK}/consumer"
      -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_CXX_COMPILER=${CXX})
  run(ignored ${CMAKE_COMMAND} --build "${WORK}/consumer")
  run(output ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${WORK}/prefix/${LIBDIR}
      "${WORK}/consumer/consumer" "${sample}")
  expect_same("the consumer's output without the file set and in the build" "${output}" "${quarter}")

elseif(CHECK STREQUAL "pkg-config-lib64")
  # The pkg-config file of a build configured with LIBDIR lib64 (configured
  # alone, nothing built), in a tree that has its library there.
  run(ignored ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}/lib64-build" -G "${GENERATOR}"
      -DCMAKE_INSTALL_LIBDIR=lib64 -DBUILD_SHARED_LIBS=${SHARED} -DGRIDSNIP_BUILD_TESTS=OFF
      -DGRIDSNIP_BUILD_PYTHON=OFF -DCMAKE_CXX_COMPILER=${CXX})
  file(COPY "${PREFIX}/" DESTINATION "${WORK}/prefix")
  file(RENAME "${WORK}/prefix/${LIBDIR}" "${WORK}/prefix/lib64")
  file(COPY "${WORK}/lib64-build/gridsnip.pc" DESTINATION "${WORK}/prefix/lib64/pkgconfig")
  reference_outputs()
  run(flags ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${WORK}/prefix/lib64/pkgconfig
      ${PKG_CONFIG} --cflags --libs gridsnip)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(ignored ${CXX} -o consumer "${SOURCE}/examples/consumer/main.cpp" ${flags})
  run(output ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${WORK}/prefix/lib64 "${WORK}/consumer"
      "${sample}")
  expect_same("the lib64 consumer's output and the build's" "${output}" "${quarter}")

elseif(CHECK STREQUAL "command-moved")
  # The installed command, moved elsewhere, runs as the build's (a shared one
  # finds its library through $ORIGIN/../LIBDIR).
  file(COPY "${PREFIX}/" DESTINATION "${WORK}/moved")
  run(window "${WORK}/moved/bin/gridsnip" ${corners} "${sample}")
  run(expected "${COMMAND}" ${corners} "${sample}")
  expect_same("the moved command's window and the build's" "${window}" "${expected}")

elseif(CHECK STREQUAL "exports")
  # SONAME libgridsnip.so.1; the test program takes everything public from it
  # (the internals it tests come from the static gridsnip_detail). Every
  # symbol the library exports is a member of a public class (marked
  # GRIDSNIP_EXPORT in the public headers), a thunk to one, or its vtable or
  # typeinfo; each public class is exported.
  run(dynamic ${READELF} -d "${LIBRARY}")
  if(NOT dynamic MATCHES "SONAME[^\n]*\\[libgridsnip\\.so\\.1\\]")
    message(FATAL_ERROR "${LIBRARY} has no SONAME libgridsnip.so.1:\n${dynamic}")
  endif()
  if(TESTS)
    links_shared(uses "${TESTS}")
    if(NOT uses)
      message(FATAL_ERROR "${TESTS} does not use libgridsnip.so.1")
    endif()
  endif()
  file(GLOB headers "${SOURCE}/include/gridsnip/*/*.h")
  set(public "")
  foreach(header IN LISTS headers)
    file(STRINGS "${header}" lines REGEX "^class GRIDSNIP_EXPORT T[A-Za-z]*")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^class GRIDSNIP_EXPORT (T[A-Za-z]*).*" "\\1" class "${line}")
      list(APPEND public ${class})
    endforeach()
  endforeach()
  list(LENGTH public count)
  if(count LESS 10)
    message(FATAL_ERROR "only ${count} classes marked GRIDSNIP_EXPORT: ${public}")
  endif()
  list(JOIN public "|" classes)
  run(symbols ${NM} -DC --defined-only "${LIBRARY}")
  string(REPLACE ";" "\\;" symbols "${symbols}")
  string(REPLACE "\n" ";" symbols "${symbols}")
  set(offenders "")
  foreach(line IN LISTS symbols)
    if(line STREQUAL "")
      continue()
    endif()
    # The symbol after the address and the type (REGEX REPLACE would strip
    # every further pair of words too: its ^ matches again after each cut).
    if(NOT line MATCHES "^[^ ]* [^ ]* (.*)$")
      message(FATAL_ERROR "nm printed a line without a symbol: ${line}")
    endif()
    set(symbol "${CMAKE_MATCH_1}")
    if(NOT symbol MATCHES "^(((non-)?virtual thunk to )?(${classes})::|(vtable|VTT|typeinfo|typeinfo name) for (${classes})$)")
      string(APPEND offenders "${symbol}\n")
    endif()
  endforeach()
  if(offenders)
    message(FATAL_ERROR "libgridsnip.so.1 exports symbols of no public class:\n${offenders}")
  endif()
  foreach(class IN LISTS public)
    string(FIND "${symbols}" " ${class}::" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "libgridsnip.so.1 exports nothing of ${class}")
    endif()
  endforeach()

elseif(CHECK STREQUAL "destdir")
  # A /usr install staged with DESTDIR: the library in the multiarch folder,
  # the command without a search path of its own, and consumers built from
  # the staged tree with pkg-config and the CMake package.
  run(multiarch dpkg-architecture -qDEB_HOST_MULTIARCH)
  string(STRIP "${multiarch}" multiarch)
  run(ignored ${CMAKE_COMMAND} -E env DESTDIR=${WORK}/stage ${CMAKE_COMMAND} --install "${BUILD}")
  set(libdir "${WORK}/stage/usr/lib/${multiarch}")
  if(NOT EXISTS "${libdir}/libgridsnip.so.1" AND SHARED)
    message(FATAL_ERROR "no library in usr/lib/${multiarch}")
  endif()
  run(dynamic ${READELF} -d "${WORK}/stage/usr/bin/gridsnip")
  if(dynamic MATCHES "RPATH|RUNPATH")
    message(FATAL_ERROR "the command installed under /usr carries a search path:\n${dynamic}")
  endif()
  expect_consumers("${WORK}/stage/usr" "${libdir}")

elseif(CHECK STREQUAL "debian-package")
  # The Debian package: what it holds, what it declares, and the command and
  # pkg-config file of the package unpacked.
  file(GLOB old "${BUILD}/gridsnip_*.deb")
  if(old)
    file(REMOVE ${old})
  endif()
  execute_process(COMMAND ${CPACK} -G DEB WORKING_DIRECTORY "${BUILD}" COMMAND_ERROR_IS_FATAL ANY)
  run(multiarch dpkg-architecture -qDEB_HOST_MULTIARCH)
  run(arch dpkg --print-architecture)
  string(STRIP "${multiarch}" multiarch)
  string(STRIP "${arch}" arch)
  set(deb "${BUILD}/gridsnip_${VERSION}_${arch}.deb")
  run(info dpkg -I "${deb}")
  message(STATUS "${info}")
  run(contents dpkg -c "${deb}")
  message(STATUS "${contents}")
  foreach(path usr/bin/gridsnip usr/share/man/man1/gridsnip.1.gz usr/share/doc/gridsnip/copyright
               usr/share/doc/gridsnip/examples/to_gridsnip.awk
               usr/lib/${multiarch}/libgridsnip.so.1 usr/include/gridsnip/gridsnip.h
               usr/include/gridsnip/grid/TMap.h usr/lib/${multiarch}/cmake/gridsnip/gridsnipConfig.cmake
               usr/lib/${multiarch}/pkgconfig/gridsnip.pc)
    string(REPLACE "." "\\." pattern "${path}")
    if(NOT contents MATCHES " \\./${pattern}( ->[^\n]*)?\n")
      message(FATAL_ERROR "${deb} lacks ${path}")
    endif()
  endforeach()
  run(depends dpkg-deb -f "${deb}" Depends)
  run(maintainer dpkg-deb -f "${deb}" Maintainer)
  string(STRIP "${maintainer}" maintainer)
  if(NOT depends MATCHES "libstdc\\+\\+6" OR NOT maintainer STREQUAL "gridsnip developers")
    message(FATAL_ERROR "${deb}: Depends ${depends}, Maintainer ${maintainer}")
  endif()
  run(ignored dpkg -x "${deb}" "${WORK}/root")
  set(libdir "${WORK}/root/usr/lib/${multiarch}")
  run(window ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} "${WORK}/root/usr/bin/gridsnip"
      ${corners} "${sample}")
  run(expected "${COMMAND}" ${corners} "${sample}")
  expect_same("the packaged command's window and the build's" "${window}" "${expected}")
  run(cflags ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${libdir}/pkgconfig ${PKG_CONFIG} --cflags gridsnip)
  string(STRIP "${cflags}" cflags)
  string(REGEX REPLACE "^-I" "" include "${cflags}")
  file(REAL_PATH "${include}" include)
  if(NOT include STREQUAL "${WORK}/root/usr/include")
    message(FATAL_ERROR "the unpacked package's gridsnip.pc gives ${cflags}")
  endif()
  file(WRITE "${BUILD}/tests/packaging/deb-path" "${deb}")

elseif(CHECK STREQUAL "lintian")
  # No error but the contact without a mail address (which must be there: a
  # lintian that did not run reports nothing); each warning explained in
  # docs/packaging.md.
  file(READ "${BUILD}/tests/packaging/deb-path" deb)
  execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 "${deb}" OUTPUT_VARIABLE report
                  ERROR_VARIABLE report)
  message(STATUS "${report}")
  string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${report}")
  list(FILTER errors EXCLUDE REGEX " malformed-contact ")
  if(errors)
    message(FATAL_ERROR "lintian reports errors: ${errors}")
  endif()
  if(NOT report MATCHES "(^|\n)E: gridsnip: malformed-contact ")
    message(FATAL_ERROR "lintian did not name the contact without a mail address")
  endif()
  file(READ "${SOURCE}/docs/packaging.md" explained)
  string(REGEX MATCHALL "(^|\n)W: gridsnip[^:]*: [a-z0-9+.-]+" warnings "${report}")
  foreach(warning IN LISTS warnings)
    string(REGEX REPLACE ".*: " "" tag "${warning}")
    string(FIND "${explained}" "| `${tag}` |" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "lintian warns ${tag}, which docs/packaging.md does not explain")
    endif()
  endforeach()

elseif(CHECK STREQUAL "windows-zip")
  # The Windows package: the command, the library, the headers, the CMake
  # package, the manual page as plain text and the header recipe.
  execute_process(COMMAND ${CPACK} -G ZIP WORKING_DIRECTORY "${BUILD}" OUTPUT_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  set(top "gridsnip-${VERSION}-win64")
  run(listing ${CMAKE_COMMAND} -E tar tf "${BUILD}/${top}.zip")
  foreach(file bin/gridsnip.exe include/gridsnip/gridsnip.h lib/cmake/gridsnip/gridsnipConfig.cmake
               share/doc/gridsnip/gridsnip.txt share/doc/gridsnip/examples/to_gridsnip.awk)
    string(FIND "${listing}" "${top}/${file}\n" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "the ZIP package lacks ${file}:\n${listing}")
    endif()
  endforeach()
  if(NOT listing MATCHES "${top}/lib/libgridsnip\\.(a|dll\\.a)\n")
    message(FATAL_ERROR "the ZIP package lacks the library:\n${listing}")
  endif()

elseif(CHECK STREQUAL "windows-imports")
  # gridsnip.exe runs alone: it imports DLLs of Windows itself, none of the
  # compiler's. A shared build has its libgridsnip.dll.
  run(headers ${OBJDUMP} -p "${COMMAND}")
  string(REGEX MATCHALL "DLL Name: [^\n]*" imports "${headers}")
  list(TRANSFORM imports REPLACE "DLL Name: " "")
  list(TRANSFORM imports TOLOWER)
  list(FILTER imports EXCLUDE REGEX "^(kernel32|msvcrt|shell32)\\.dll$")
  if(NOT headers MATCHES "DLL Name: " OR (imports AND NOT DLL))
    message(FATAL_ERROR "gridsnip.exe imports DLLs besides those of Windows: ${imports}")
  endif()
  if(DLL)
    list(FILTER imports EXCLUDE REGEX "^libgridsnip\\.dll$")
    if(imports OR NOT EXISTS "${DLL}")
      message(FATAL_ERROR "gridsnip.exe imports ${imports}; the DLL ${DLL}")
    endif()
  endif()

else()
  message(FATAL_ERROR "no such packaging check: ${CHECK}")
endif()
