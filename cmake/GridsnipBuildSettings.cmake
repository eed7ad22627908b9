# How every target of this tree is compiled: the sanitizers, the Windows
# runtime, and gridsnip_internal(), the warnings and private include root.

# Windows (MinGW-w64): every program, and the DLL, carries the compiler's
# runtime (libgcc, libstdc++, winpthread), so that none needs a DLL beyond
# those of Windows itself; programs and the DLL are built into one folder,
# where Windows looks for a program's DLLs.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-static)
  if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  endif()
endif()

if(GRIDSNIP_BUILD_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(GRIDSNIP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Code linked into a shared library or the Python module is position-independent.
set(gridsnip_pic ${BUILD_SHARED_LIBS})
if(GRIDSNIP_BUILD_PYTHON)
  set(gridsnip_pic ON)
endif()

# Every target of this tree: the warnings, and the source tree as the root of
# the private headers (numbers/, files/ and app/ internals). Never exported.
function(gridsnip_internal target)
  target_compile_features(${target} PRIVATE cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  if(GRIDSNIP_SCALAR_KERNELS)
    target_compile_definitions(${target} PRIVATE GRIDSNIP_SCALAR_KERNELS)
  endif()
endfunction()
