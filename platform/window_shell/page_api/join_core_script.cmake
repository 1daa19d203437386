# Script mode helper: puts the generated family wrappers (WRAPPERS) into the hand-written core
# script (CORE) at its marker line and writes the whole script to OUTPUT.
set(marker "  // @FAMILY_WRAPPERS@\n")
file(READ "${CORE}" core)
file(READ "${WRAPPERS}" wrappers)
string(FIND "${core}" "${marker}" first)
string(FIND "${core}" "${marker}" last REVERSE)
if(first EQUAL -1 OR NOT first EQUAL last)
  message(FATAL_ERROR "${CORE} must hold the line '// @FAMILY_WRAPPERS@' exactly once")
endif()
string(REPLACE "${marker}" "${wrappers}" script "${core}")
file(WRITE "${OUTPUT}.tmp" "${script}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
file(REMOVE "${OUTPUT}.tmp")
