# Starts the program as a new user would, headless, on a folder of real
# 32-bit modules that are not the game's: one compiled library copied under
# each of the game's module names. The start has to count the image-data
# entries its rules did not find in that executable and name each of them,
# go on, and then stop naming what it cannot run (a word the copy does not
# give, or an executable without an entry point), never running into the
# game's code at an address not known.
# -DPROGRAM=the program, -DMODULE=the library, -DFOLDER=a folder to fill,
# -DEMULATOR=what runs it (may be empty).
if(NOT EXISTS "${MODULE}")
  message(FATAL_ERROR "${MODULE} is missing: it is built with the machine-code tests (runtime_pe_tests)")
endif()
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
foreach(name Morvanteth.exe Harvolink.dll MSVCRT.DLL msvcirt.dll KOSTRAB.DLL KOSVELT.DLL Kovra.dll)
  file(COPY_FILE "${MODULE}" "${FOLDER}/${name}")
endforeach()
set(ENV{RECOMP_HEADLESS} 1)
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" "${FOLDER}" WORKING_DIRECTORY "${FOLDER}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
set(all "${out}${err}")
if(NOT all MATCHES "image data: ([0-9]+) of ([0-9]+) entries found, ([0-9]+) not found, ([0-9]+) gaps")
  message(FATAL_ERROR "the run did not come to the image data (exit code ${code}):\n${all}")
endif()
if(CMAKE_MATCH_2 EQUAL 0)
  message(STATUS "the image-data table has no entries yet: there is nothing to find")
  return()
endif()
if(NOT all MATCHES "image data not found: [^ ]+ \\(")
  message(FATAL_ERROR "the start does not name the entries that were not found (exit code ${code}):\n${all}")
endif()
if(NOT all MATCHES "stopped with an error:.*(was not found in this copy of the executable|has no rule that finds it|the game's executable has no entry point)")
  message(FATAL_ERROR "the run does not stop naming what it cannot run (exit code ${code}):\n${all}")
endif()
if(all MATCHES "not known|no recompiled code")
  message(FATAL_ERROR "the run reached an address not known:\n${all}")
endif()
if(NOT code EQUAL 1)
  message(FATAL_ERROR "exit code ${code}, not 1:\n${all}")
endif()
