# Runs "vesko --smoke" (with EXTRA, a ;-list of further options) and checks its exit code
# and what it printed: the banner, EXPECT when given, and the exit line. The exit code
# is RC (0 when not given); ERR, when given, is a text stderr must hold.
if(NOT DEFINED RC)
  set(RC 0)
endif()
execute_process(COMMAND ${VESKO} --smoke ${EXTRA} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
  TIMEOUT 50)
if(NOT rc STREQUAL "${RC}")
  message(FATAL_ERROR "vesko --smoke ${EXTRA} exited with ${rc}, not ${RC}\n${out}\n${err}")
endif()
if(DEFINED ERR)
  string(FIND "${err}" "${ERR}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${ERR}\" not on stderr:\n${err}")
  endif()
endif()
set(banner "-------------------------北京澜拓维科技有限公司V1.0-------------------------\n\n")
string(FIND "${out}" "${banner}${EXPECT}\n命令处理线程退出成功\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "banner, expected lines and exit line not printed:\n${out}\n${err}")
endif()
message(STATUS "smoke output:\n${out}")
