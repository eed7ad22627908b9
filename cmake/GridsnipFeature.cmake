# gridsnip_feature(VARIABLE WHAT text CHECK macro [AUTO_OFF_WHEN condition...]
#                  [REQUIRED_WHEN condition... REQUIRED_BY text] [HINT text])
#
# A part of the build that is AUTO, ON or OFF: the cache variable VARIABLE,
# AUTO by default. OFF leaves it out. AUTO leaves it out where AUTO_OFF_WHEN
# holds; otherwise the CHECK macro runs (in the caller's scope, so that what
# its find_package calls define stays there) and appends to gridsnip_missing
# one "what (package)" for each piece it does not find: AUTO then builds the
# part when nothing is missing and says on one line why not otherwise, unless
# REQUIRED_WHEN holds, which makes AUTO count as ON for the reason REQUIRED_BY.
# ON makes a missing piece an error that says what to install (and HINT).
# Afterwards VARIABLE is ON or OFF in the caller's scope, and
# VARIABLE_EXPLICIT says whether it was asked for with ON.
macro(gridsnip_feature variable)
  cmake_parse_arguments(gridsnip_feature "" "WHAT;CHECK;REQUIRED_BY;HINT"
                        "AUTO_OFF_WHEN;REQUIRED_WHEN" ${ARGN})
  set(${variable} AUTO CACHE STRING "Build ${gridsnip_feature_WHAT}: AUTO, ON or OFF")
  set_property(CACHE ${variable} PROPERTY STRINGS AUTO ON OFF)
  set(gridsnip_feature_asked "${${variable}}")
  set(${variable}_EXPLICIT OFF)
  if(gridsnip_feature_asked AND NOT gridsnip_feature_asked STREQUAL "AUTO")
    set(${variable}_EXPLICIT ON)
  endif()
  set(gridsnip_feature_required ${${variable}_EXPLICIT})
  if(gridsnip_feature_asked STREQUAL "AUTO" AND gridsnip_feature_AUTO_OFF_WHEN
     AND (${gridsnip_feature_AUTO_OFF_WHEN}))
    set(${variable} OFF)
  elseif(gridsnip_feature_asked)
    if(gridsnip_feature_asked STREQUAL "AUTO" AND gridsnip_feature_REQUIRED_WHEN
       AND (${gridsnip_feature_REQUIRED_WHEN}))
      set(gridsnip_feature_required ON)
    endif()
    set(gridsnip_missing "")
    cmake_language(CALL ${gridsnip_feature_CHECK})
    list(JOIN gridsnip_missing " and " gridsnip_missing)
    if(gridsnip_missing STREQUAL "")
      set(${variable} ON)
    elseif(NOT gridsnip_feature_required)
      message(STATUS "Not building ${gridsnip_feature_WHAT}: ${gridsnip_missing} not found")
      set(${variable} OFF)
    else()
      set(gridsnip_feature_why "${variable} is ON")
      if(NOT ${variable}_EXPLICIT)
        set(gridsnip_feature_why "${gridsnip_feature_REQUIRED_BY}")
      endif()
      message(FATAL_ERROR "Cannot build ${gridsnip_feature_WHAT}, and ${gridsnip_feature_why}: "
                          "${gridsnip_missing} not found. Install it${gridsnip_feature_HINT}, "
                          "or configure with -D${variable}=OFF")
    endif()
  else()
    set(${variable} OFF)
  endif()
endmacro()
