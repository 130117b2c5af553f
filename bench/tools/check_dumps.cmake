# Runs the output-dump tools and compares the SHA-256 of each dump with the
# line naming that dump in the digest file. A line of the digest file reads
#   <name> <random count> <sha256>
# where <name> is the tool (dump_routed_specified and dump_routed_extended
# run dump_routed in that reading) and <random count> the number of
# generated texts it is given (0 for golden_dump, which takes none). When an output change is
# meant, run this script with -DUPDATE=ON to rewrite the digest file, and
# commit the new file with the change that explains it.
#
#   cmake -DDUMP_OUTPUTS=... -DGOLDEN_DUMP=... -DDUMP_ROUTED=... \
#     -DCORPUS=bench/corpus -DTABLES=tests/data/tables \
#     -DDIGESTS=bench/tools/dump_digests.txt -DWORK=/tmp [-DUPDATE=ON] \
#     -P bench/tools/check_dumps.cmake
file(STRINGS "${DIGESTS}" lines REGEX "^[a-z_]+ [0-9]+ [0-9a-f]+$")
if(NOT lines)
  message(FATAL_ERROR "no digest lines in ${DIGESTS}")
endif()
file(MAKE_DIRECTORY "${WORK}")
set(failed FALSE)
set(updated "")
foreach(line IN LISTS lines)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 count)
  list(GET fields 2 expected)
  if(name STREQUAL "dump_outputs")
    set(command "${DUMP_OUTPUTS}" "${CORPUS}" "${count}")
  elseif(name STREQUAL "golden_dump")
    set(command "${GOLDEN_DUMP}" "${CORPUS}")
  elseif(name MATCHES "^dump_routed_(specified|extended)$")
    set(command "${DUMP_ROUTED}" "${CORPUS}" "${TABLES}" "${count}" "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "unknown dump ${name} in ${DIGESTS}")
  endif()
  set(dump "${WORK}/${name}.txt")
  execute_process(COMMAND ${command} OUTPUT_FILE "${dump}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} failed: ${rc}")
  endif()
  file(SHA256 "${dump}" actual)
  string(APPEND updated "${name} ${count} ${actual}\n")
  if(actual STREQUAL expected)
    message(STATUS "${name}: ${actual} as committed")
  else()
    message(STATUS "${name}: ${actual}, committed ${expected}; the dump is ${dump}")
    set(failed TRUE)
  endif()
endforeach()
if(UPDATE)
  file(STRINGS "${DIGESTS}" comments REGEX "^#")
  list(JOIN comments "\n" header)
  file(WRITE "${DIGESTS}" "${header}\n${updated}")
  message(STATUS "rewrote ${DIGESTS}")
elseif(failed)
  message(FATAL_ERROR "an output dump changed (see above)")
endif()
