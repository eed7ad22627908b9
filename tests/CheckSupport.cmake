# Helpers of the check scripts run by CTest (cmake -P): running a command that
# must succeed, and reading the README's ```sh blocks.

# run(OUT variable [DIR folder] COMMAND...): runs a command (in WORK, or in
# folder), which must succeed; its standard output goes to the variable, its
# errors to the test's output.
function(run out)
  set(folder "${WORK}")
  if(ARGV1 STREQUAL "DIR")
    set(folder "${ARGV2}")
    list(REMOVE_AT ARGN 0 1)
  endif()
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${folder}" OUTPUT_VARIABLE output
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " words)
    message(FATAL_ERROR "failed (${status}): ${words}\n${output}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

# next_sh_block(TEXT BLOCK START): the first ```sh block of the Markdown in
# the variable TEXT whose text starts with START (may be empty) goes to BLOCK
# (without its fences, "" when there is none); TEXT keeps what follows it.
function(next_sh_block text block start)
  set(rest "${${text}}")
  set(fence "\n```sh\n${start}")
  string(FIND "${rest}" "${fence}" at)
  if(at EQUAL -1)
    set(${block} "" PARENT_SCOPE)
    return()
  endif()
  string(LENGTH "\n```sh\n" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
  string(FIND "${rest}" "\n```\n" end)
  string(SUBSTRING "${rest}" 0 ${end} found)
  string(SUBSTRING "${rest}" ${end} -1 rest)
  set(${block} "${found}" PARENT_SCOPE)
  set(${text} "${rest}" PARENT_SCOPE)
endfunction()
