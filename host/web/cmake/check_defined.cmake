# Fails unless every name in NAMES (comma-separated) is a function defined in ARCHIVE, as NM lists
# it: cmake -DNM=... -DARCHIVE=... -DNAMES=a,b -P check_defined.cmake
execute_process(COMMAND "${NM}" --defined-only "${ARCHIVE}"
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} could not list ${ARCHIVE}: ${errors}")
endif()
string(REPLACE "," ";" names "${NAMES}")
set(missing "")
foreach(name IN LISTS names)
  string(REGEX MATCH "[ \t][TtWw] ${name}\r?\n" found "${symbols}")
  if(NOT found)
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " missing_lines)
  message(FATAL_ERROR "${ARCHIVE} defines no function named\n  ${missing_lines}\n"
                      "The page catches exceptions only in functions it names by their mangled "
                      "names: update the list in host/web/CMakeLists.txt to the new signature.")
endif()
