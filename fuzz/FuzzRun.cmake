# A bounded fuzz run under the sanitizers: the fuzzer grows a fresh corpus
# from the committed one for SECONDS. Its log and any crash input stay in
# WORK/artifacts until the next run of this target; a failure shows the log's
# end and each input (in base64 when small: base64 -d > input, then run the
# fuzzer on it).
#   cmake -DFUZZER=... -DTARGET=reader -DCORPUS=... -DWORK=... -DSECONDS=60 -P FuzzRun.cmake
cmake_minimum_required(VERSION 3.25)
set(artifacts "${WORK}/artifacts")
file(GLOB old "${artifacts}/${TARGET}-*" "${artifacts}/${TARGET}.log")
if(old)
  file(REMOVE ${old})
endif()
file(REMOVE_RECURSE "${WORK}/corpus-${TARGET}")
file(MAKE_DIRECTORY "${artifacts}" "${WORK}/corpus-${TARGET}")
set(log "${artifacts}/${TARGET}.log")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                        "${FUZZER}" "${WORK}/corpus-${TARGET}" "${CORPUS}"
                        -max_total_time=${SECONDS} -rss_limit_mb=2048 -timeout=10 -max_len=4096
                        -artifact_prefix=${artifacts}/${TARGET}- -print_final_stats=1
                OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status)
file(STRINGS "${log}" lines)
list(LENGTH lines count)
set(keep 3)
if(NOT status EQUAL 0)
  set(keep 60)
endif()
math(EXPR from "${count} - ${keep}")
if(from LESS 0)
  set(from 0)
endif()
list(SUBLIST lines ${from} -1 tail)
list(JOIN tail "\n" tail)
message("${tail}")
file(GLOB inputs "${artifacts}/${TARGET}-*")
foreach(input IN LISTS inputs)
  file(SIZE "${input}" size)
  message("kept: ${input} (${size} bytes)")
  if(size LESS 4096)
    execute_process(COMMAND base64 "${input}")
  endif()
endforeach()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fuzzing ${TARGET} failed (log and inputs in ${artifacts}/)")
endif()
