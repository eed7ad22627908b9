# What a build holds beyond the library and the command: its options, and the
# tests, which are built where what they need is found (gridsnip_feature).
option(BUILD_SHARED_LIBS "Build libgridsnip as a shared library" OFF)
option(GRIDSNIP_BUILD_BENCHMARKS "Build the gridsnip benchmarks" OFF)
option(GRIDSNIP_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(GRIDSNIP_BUILD_FUZZERS "Build the libFuzzer targets (clang; implies the sanitizers)" OFF)
option(GRIDSNIP_SCALAR_KERNELS "Build the text kernels in their scalar form only (no SSE2, AVX or NEON)" OFF)
# The checks CI makes beyond the suite, each a test of its own (docs/ci.md);
# they need more packages, so a build asks for them (the CMake presets do).
option(GRIDSNIP_PACKAGING_TESTS
       "Test the install, the consumers, the Debian and ZIP packages and the exported symbols" OFF)
option(GRIDSNIP_PROJECT_TESTS
       "Test the whole project: format, the README's commands on a fresh copy, pip, pictures, benchmarks"
       OFF)

# A cross build finds no GoogleTest built for its target: it can build one
# from GoogleTest's sources (Debian's libgtest-dev has them in /usr/src/googletest).
set(GRIDSNIP_GTEST_SOURCE "" CACHE PATH "Build GoogleTest for the tests from this source folder")

# GoogleTest from source (its targets GTest::gtest and GTest::gtest_main),
# static whatever the library is, never installed.
function(gridsnip_googletest_from_source)
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)  # the options below hold in its older CMake code
  set(BUILD_SHARED_LIBS OFF)
  set(INSTALL_GTEST OFF)
  set(BUILD_GMOCK OFF)
  add_subdirectory(${GRIDSNIP_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endfunction()

# The tests need GoogleTest and groff (the manual page is rendered as a test).
macro(gridsnip_check_tests)
  if(GRIDSNIP_GTEST_SOURCE)
    gridsnip_googletest_from_source()
  else()
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
      list(APPEND gridsnip_missing "GoogleTest (libgtest-dev)")
    endif()
  endif()
  find_program(GRIDSNIP_GROFF groff)
  if(NOT GRIDSNIP_GROFF)
    list(APPEND gridsnip_missing "groff (groff-base)")
  endif()
endmacro()
# AUTO builds them when gridsnip is the top-level project, decided afresh at
# every configure, so installing GoogleTest later turns them on.
gridsnip_feature(GRIDSNIP_BUILD_TESTS WHAT "the tests" CHECK gridsnip_check_tests
                 AUTO_OFF_WHEN NOT PROJECT_IS_TOP_LEVEL)
if(GRIDSNIP_BUILD_FUZZERS)
  set(GRIDSNIP_SANITIZE ON)
endif()
