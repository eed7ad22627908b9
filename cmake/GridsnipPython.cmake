# The Python package (python/): built where Python 3 with its headers, numpy
# and pybind11 are found, on a native build without the sanitizers. Its
# library code is then built position-independent, to be linked into the
# extension module.

# Python: the first python3 on the PATH that has numpy, so that another
# python3 first on the PATH (pyenv's, without numpy) does not hide the
# system's; -DPython3_EXECUTABLE=PATH names one instead.
function(gridsnip_python_has_numpy result candidate)
  execute_process(COMMAND ${candidate} -c "import numpy" RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
macro(gridsnip_check_python)
  if(NOT Python3_EXECUTABLE)
    find_program(GRIDSNIP_PYTHON_WITH_NUMPY NAMES python3 VALIDATOR gridsnip_python_has_numpy)
    if(GRIDSNIP_PYTHON_WITH_NUMPY)
      set(Python3_EXECUTABLE "${GRIDSNIP_PYTHON_WITH_NUMPY}" CACHE FILEPATH "Python 3 for the package")
    endif()
  endif()
  find_package(Python3 QUIET COMPONENTS Interpreter Development.Module)
  if(Python3_FOUND)
    unset(gridsnip_numpy)
    gridsnip_python_has_numpy(gridsnip_numpy ${Python3_EXECUTABLE})
    if(DEFINED gridsnip_numpy)
      list(APPEND gridsnip_missing "numpy for ${Python3_EXECUTABLE} (python3-numpy)")
    endif()
    find_package(pybind11 CONFIG QUIET)
    if(NOT pybind11_FOUND)
      list(APPEND gridsnip_missing "pybind11 (pybind11-dev)")
    endif()
  else()
    list(APPEND gridsnip_missing "Python 3 with its headers and numpy (python3-dev python3-numpy)")
  endif()
endmacro()
# With the tests asked for (ON), a native build without the sanitizers needs
# the package: its tests are part of the suite there.
gridsnip_feature(GRIDSNIP_BUILD_PYTHON WHAT "the Python package" CHECK gridsnip_check_python
                 AUTO_OFF_WHEN NOT PROJECT_IS_TOP_LEVEL OR CMAKE_CROSSCOMPILING OR GRIDSNIP_SANITIZE
                 REQUIRED_WHEN GRIDSNIP_BUILD_TESTS_EXPLICIT
                 REQUIRED_BY "GRIDSNIP_BUILD_TESTS is ON (its tests are part of the suite)"
                 HINT " (or name a Python 3 that has it with -DPython3_EXECUTABLE=PATH)")
