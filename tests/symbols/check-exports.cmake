# Compares the dynamic symbols libvkprinter.so defines with the calls vkprinter.h declares:
# every VKPRINTER_API function, and Compat_<name> for each row of VKPRINTER_COMPAT_ENTRIES.
# Run as: cmake -DLIBRARY=... -DHEADER=... -DNM=... -P check-exports.cmake
file(READ ${HEADER} header)
# Declarations only: a name directly followed by its parameter list after VKPRINTER_API.
string(REGEX MATCHALL "\nVKPRINTER_API[^;(]*[ *]([A-Za-z_][A-Za-z0-9_]*)[ \n]*\\(" declarations "${header}")
set(documented "")
foreach(declaration ${declarations})
  string(REGEX REPLACE ".*[ *]([A-Za-z_][A-Za-z0-9_]*)[ \n]*\\($" "\\1" name "${declaration}")
  list(APPEND documented ${name})
endforeach()
string(REGEX MATCHALL "X\\((Pos|Label)_[A-Za-z0-9_]+," rows "${header}")
foreach(row ${rows})
  string(REGEX REPLACE "X\\(([A-Za-z0-9_]+),$" "Compat_\\1" name "${row}")
  list(APPEND documented ${name})
endforeach()
list(REMOVE_DUPLICATES documented)
list(SORT documented)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line ${lines})
  # "address type name[@@node]"; the version node itself is an absolute symbol (A).
  if(line MATCHES "^[0-9a-fA-F]* +([A-Za-z]) +([^@ ]+)")
    if(NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND exported ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()
list(SORT exported)

set(missing ${documented})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${documented})
list(LENGTH documented documentedCount)
list(LENGTH exported exportedCount)
if(missing OR extra)
  string(REPLACE ";" "\n  " missingText "${missing}")
  string(REPLACE ";" "\n  " extraText "${extra}")
  message(FATAL_ERROR "exported symbols differ from the calls of vkprinter.h "
    "(${exportedCount} exported, ${documentedCount} declared)\n"
    "declared but not exported:\n  ${missingText}\nexported but not declared:\n  ${extraText}")
endif()
if(documentedCount LESS 100)
  message(FATAL_ERROR "only ${documentedCount} calls found in ${HEADER}: the declaration pattern no longer matches")
endif()
message(STATUS "${exportedCount} exported symbols, all declared in vkprinter.h")
