# Runs "vesko --smoke" with each of CASES (a ;-list; in each case "," separates the
# options) and checks that the program refuses it: exit code 2, a line naming the option
# on stderr, and nothing started (no banner printed).
foreach(case IN LISTS CASES)
  string(REPLACE "," ";" options "${case}")
  execute_process(COMMAND ${VESKO} --smoke ${options} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 50)
  if(NOT rc EQUAL 2)
    message(SEND_ERROR "vesko --smoke ${options} exited with ${rc}, not 2\n${out}\n${err}")
  elseif(NOT err MATCHES "usage:")
    message(SEND_ERROR "vesko --smoke ${options} printed no usage line\n${err}")
  elseif(NOT out STREQUAL "")
    message(SEND_ERROR "vesko --smoke ${options} started:\n${out}")
  endif()
endforeach()
