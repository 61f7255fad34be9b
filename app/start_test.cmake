# Starts the program without a window system on an empty folder: it has to
# name the game's missing modules and end with exit code 1.
# -DPROGRAM=the program, -DFOLDER=a folder to make empty, -DEMULATOR=what runs
# it (Wine for the Windows program; may be empty).
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
set(ENV{RECOMP_HEADLESS} 1)
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" "${FOLDER}" WORKING_DIRECTORY "${FOLDER}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
set(all "${out}${err}")
if(NOT code EQUAL 1)
  message(FATAL_ERROR "exit code ${code}, not 1:\n${all}")
endif()
if(NOT all MATCHES "Missing: Morvanteth.exe, Harvolink.dll, MSVCRT.DLL, msvcirt.dll, KOSTRAB.DLL, KOSVELT.DLL, Kovra.dll")
  message(FATAL_ERROR "the missing modules aren't listed:\n${all}")
endif()
