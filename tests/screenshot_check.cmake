# Runs "vesko --screenshot FILE --after 0" into DIR and checks what a script calling it
# learns: a picture saved is a PNG and exit code 0; one that cannot be saved (its folder
# is missing) is said on stderr and gives a non-zero exit code, not success; and so does
# one never taken because the program was left before its time ("--smoke" leaves at once).
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
foreach(case saved missing)
  if(case STREQUAL "saved")
    set(picture "${DIR}/shot.png")
  else()
    set(picture "${DIR}/missing/shot.png")
  endif()
  execute_process(COMMAND ${VESKO} --screenshot ${picture} --after 0
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
  if(case STREQUAL "saved")
    file(READ "${picture}" head LIMIT 4 HEX)
    if(NOT rc EQUAL 0 OR NOT head STREQUAL "89504e47")
      message(SEND_ERROR "a picture into ${picture}: exit ${rc}, file starts \"${head}\"\n${err}")
    endif()
  elseif(rc EQUAL 0 OR NOT rc MATCHES "^[0-9]+$" OR NOT err MATCHES "could not save")
    message(SEND_ERROR "a picture that cannot be saved (${picture}): exit ${rc}\n${err}")
  endif()
endforeach()
execute_process(COMMAND ${VESKO} --smoke --screenshot ${DIR}/late.png
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
if(rc EQUAL 0 OR NOT rc MATCHES "^[0-9]+$" OR NOT err MATCHES "was not taken" OR EXISTS "${DIR}/late.png")
  message(SEND_ERROR "a picture the program ended before (${DIR}/late.png): exit ${rc}\n${err}")
endif()
file(REMOVE_RECURSE "${DIR}")
