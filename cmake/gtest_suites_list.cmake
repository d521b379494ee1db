# Included by CTest with EXE (the program), OUT (the file to write), WORKDIR, PROPS (test
# properties), NOLEAK and ONLY ("|"-separated suite names) set: writes one add_test() per suite
# the program lists (per suite ONLY names, when it names any).
execute_process(COMMAND "${EXE}" --gtest_list_tests OUTPUT_VARIABLE out RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  # One entry that fails and shows why, rather than a suite list that silently lacks tests.
  file(WRITE "${OUT}" "add_test([=[${EXE} lists its suites]=] [==[${EXE}]==] --gtest_list_tests)\n")
  return()
endif()
# Suite lines start in the first column and end with "." (typed and parameterised ones carry a
# comment after two spaces); test lines are indented.
string(REGEX REPLACE "  #[^\n]*" "" out "${out}")
string(REPLACE ";" "" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(body "")
string(REPLACE "|" ";" only "${ONLY}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(only)
      list(FIND only "${suite}" wanted)
      if(wanted EQUAL -1)
        continue()
      endif()
    endif()
    string(APPEND body "add_test([=[${suite}]=] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n")
    # Each suite process gets its own data folder: what one suite's sign-out clears there (the
    # outbox's staged copies, for one) never belongs to another suite running beside it.
    set(env "XDG_DATA_HOME=${WORKDIR}/suite-data/${suite}")
    string(REPLACE "|" ";" noleak "${NOLEAK}")
    list(FIND noleak "${suite}" at)
    if(NOT at EQUAL -1)
      list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
    endif()
    string(APPEND body "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] ENVIRONMENT [==[${env}]==] ${PROPS})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${body}")
