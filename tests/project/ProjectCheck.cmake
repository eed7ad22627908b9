# One check of the whole project, named by CHECK (tests/project/CMakeLists.txt
# passes the folders and tools). Each works in its own folder WORK, made
# afresh; a failure ends it with a message saying what differs.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/../CheckSupport.cmake)

# fresh_copy(FOLDER): the tree's files as a fresh clone has them (tracked, and
# new ones not ignored), without any build folder.
function(fresh_copy folder)
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND ${GIT} -C "${SOURCE}" ls-files -z --cached --others --exclude-standard
                  COMMAND tar -C "${SOURCE}" --null -T - -cf "${WORK}/tree.tar"
                  RESULT_VARIABLE status)
  if(NOT status MATCHES "^0(;0)*$")
    message(FATAL_ERROR "the tree could not be copied (${status})")
  endif()
  run(ignored tar -C "${folder}" -xf "${WORK}/tree.tar")
endfunction()

# png_size(variable FILE): "WIDTH HEIGHT" of a PNG file; fails if it is not one.
function(png_size out png)
  file(READ "${png}" head LIMIT 24 HEX)
  if(NOT head MATCHES "^89504e470d0a1a0a")
    message(FATAL_ERROR "${png} is not a PNG file")
  endif()
  string(SUBSTRING "${head}" 32 8 width)
  string(SUBSTRING "${head}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  set(${out} "${width} ${height}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "format")
  # Every tracked C++ file is as clang-format writes it (.clang-format).
  run(files DIR "${SOURCE}" ${GIT} ls-files "*.cpp" "*.h")
  string(REPLACE "\n" ";" files "${files}")
  list(FILTER files EXCLUDE REGEX "^$")
  run(ignored DIR "${SOURCE}" ${CLANG_FORMAT} --dry-run --Werror ${files})

elseif(CHECK STREQUAL "readme-setup")
  # The README's first two ```sh blocks are its set-up commands, each one line
  # that starts by installing what it needs. On a fresh copy of the tree: the
  # first builds and runs the command alone, no test; the second builds and
  # passes every test, the Python package's among them, whatever python3
  # comes first on the PATH.
  file(READ "${SOURCE}/README.md" readme)
  set(prefix "apt-get update && apt-get install -y --no-install-recommends ")
  set(commands "")
  foreach(n 1 2)
    next_sh_block(readme block "")
    string(FIND "${block}" "${prefix}" at)
    if(NOT at EQUAL 0 OR block MATCHES "\n")
      message(FATAL_ERROR "README: sh block ${n} is not one line starting with ${prefix}:\n${block}")
    endif()
    list(APPEND commands "${block}")
  endforeach()
  set(clone "${WORK}/clone")
  fresh_copy("${clone}")
  list(GET commands 0 first)
  run(ignored DIR "${clone}" ${BASH} -c "${first}")
  if(EXISTS "${clone}/build/tests/gridsnip_tests" OR EXISTS "${clone}/build/tests/library_tour")
    message(FATAL_ERROR "the README's first command built tests")
  endif()
  list(GET commands 1 second)
  run(ignored DIR "${clone}" ${BASH} -c "${second}")
  run(ignored DIR "${clone}" ctest --test-dir build -L python --no-tests=error)

elseif(CHECK STREQUAL "pictures")
  # examples/render.sh draws the sample with the window outlined and the
  # window, each 720 x 560, not the same picture.
  run(ignored ${BASH} "${SOURCE}/examples/render.sh" "${COMMAND}" "${WORK}/pictures")
  foreach(picture sample window)
    png_size(size "${WORK}/pictures/${picture}.png")
    if(NOT size STREQUAL "720 560")
      message(FATAL_ERROR "${picture}.png is ${size}, not 720 560")
    endif()
  endforeach()
  file(SHA256 "${WORK}/pictures/sample.png" sample)
  file(SHA256 "${WORK}/pictures/window.png" window)
  if(sample STREQUAL window)
    message(FATAL_ERROR "the window picture is the sample picture")
  endif()
  message(STATUS "pictures in ${WORK}/pictures")

elseif(CHECK STREQUAL "benchmark")
  # bench/run.sh at its smallest: every measured row holds a time in seconds,
  # and a peak memory where it has one; heading rows are bold; at least the
  # rows run without gdal; and the plot. With BENCH_BUILD, in that build.
  run(ignored ${CMAKE_COMMAND} -E env GRIDSNIP_BENCH_DIR=${WORK}/grids GRIDSNIP_BENCH_OUT=${WORK}/out
      GRIDSNIP_BENCH_BUILD=${BENCH_BUILD} GRIDSNIP_BENCH_PYTHON=${BENCH_PYTHON}
      ${BASH} "${SOURCE}/bench/run.sh" 300 1)
  # (A label's escaped "\|" is no column border.) The program holds no ";":
  # CMake would split the command there.
  run(verdict awk -F| [=[
    { gsub(/\\[|]/, "/") }
    /^[|] [^*-]/ && !/^[|] what / {
        rows++
        gsub(/^ +| +$/, "", $2)
        gsub(/^ +| +$/, "", $3)
        gsub(/^ +| +$/, "", $4)
        if ($3 !~ /^[0-9]+[.][0-9]+$/ || ($4 != "" && $4 !~ /^[0-9]+[.][0-9] MiB$/)) {
            print "not a number: " $0
            bad = 1
        }
    }
    END {
        if (rows < 15) {
            print rows " measured rows"
            bad = 1
        }
        exit bad
    }]=] "${WORK}/out/results.md")
  if(NOT EXISTS "${WORK}/out/crop-times.png" OR NOT EXISTS "${WORK}/out/results.md")
    message(FATAL_ERROR "the benchmark left no results.md or crop-times.png in ${WORK}/out")
  endif()

elseif(CHECK STREQUAL "pip")
  # pip from a fresh copy of the tree into a fresh virtual environment that
  # sees the system's numpy and pytest; the package comes from there, with
  # the project's version, its type information, and every test passing
  # (a skip only where the run allows it, GRIDSNIP_ALLOWED_SKIPS; none where
  # that is not set).
  fresh_copy("${WORK}/src")
  run(ignored ${PYTHON} -m venv --system-site-packages "${WORK}/venv")
  set(venv_python "${WORK}/venv/bin/python")
  run(ignored ${WORK}/venv/bin/pip install --no-build-isolation "${WORK}/src")
  run(installed ${venv_python} -c "import gridsnip\nprint(gridsnip.__file__)")
  string(STRIP "${installed}" installed)
  string(FIND "${installed}" "${WORK}/venv/" inside)
  if(NOT inside EQUAL 0)
    message(FATAL_ERROR "gridsnip comes from ${installed}, not from the virtual environment")
  endif()
  run(shown ${WORK}/venv/bin/pip show gridsnip)
  run(module_version ${venv_python} -c "import gridsnip\nprint(gridsnip.__version__)")
  string(STRIP "${module_version}" module_version)
  if(NOT shown MATCHES "\nVersion: ${VERSION}\n" OR NOT module_version STREQUAL VERSION)
    message(FATAL_ERROR "versions differ from ${VERSION}: pip shows\n${shown}\nthe module ${module_version}")
  endif()
  get_filename_component(package "${installed}" DIRECTORY)
  foreach(file py.typed _gridsnip.pyi)
    if(NOT EXISTS "${package}/${file}")
      message(FATAL_ERROR "the installed package lacks ${file}")
    endif()
  endforeach()
  set(allowed "$ENV{GRIDSNIP_ALLOWED_SKIPS}")
  run(ignored ${CMAKE_COMMAND} -E env GRIDSNIP_EXE=${COMMAND} GRIDSNIP_FAULT_SHIM=${SHIM}
      GRIDSNIP_EXAMPLES_DIR=${SOURCE}/examples PYTHONDONTWRITEBYTECODE=1
      GRIDSNIP_ALLOWED_SKIPS=${allowed}
      ${venv_python} -m pytest -q -rs -p no:cacheprovider "${SOURCE}/python/tests")

else()
  message(FATAL_ERROR "no such project check: ${CHECK}")
endif()
