# One CTest entry per GoogleTest suite of a test program: the suite's tests run in one process
# (under ASan, starting a process costs far more than most unit tests), and CTest names the
# suite; a failing entry's output names each failing test ("[  FAILED  ] Suite.Test").
# Suites are listed when CTest starts, again only after the program was rebuilt, the entries
# asked for changed or the listing script changed.
set(VANTREL_GTEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/gtest_suites_list.cmake")

# NO_LEAK_CHECK names suites that run without LeakSanitizer's exit check; ONLY, when given, limits
# the entries to the suites it names (the program's other tests get their entries elsewhere).
# GROUP names the listing when one program gets more than one (each with its own PROPERTIES).
function(vantrel_add_test_suites target)
  cmake_parse_arguments(A "" "GROUP" "PROPERTIES;NO_LEAK_CHECK;ONLY" ${ARGN})
  set(stem "${target}")
  if(A_GROUP)
    set(stem "${target}_${A_GROUP}")
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${stem}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${stem}_suites_include.cmake")
  string(REPLACE ";" " " props "${A_PROPERTIES}")
  string(REPLACE ";" "|" noleak "${A_NO_LEAK_CHECK}")
  string(REPLACE ";" "|" only "${A_ONLY}")
  file(GENERATE OUTPUT "${include_file}" CONTENT "
set(exe [==[$<TARGET_FILE:${target}>]==])
set(ctest_file [==[${ctest_file}]==])
if(EXISTS \"\${exe}\")
  if(NOT EXISTS \"\${ctest_file}\" OR NOT \"\${ctest_file}\" IS_NEWER_THAN \"\${exe}\"
     OR NOT \"\${ctest_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"
     OR NOT \"\${ctest_file}\" IS_NEWER_THAN [==[${VANTREL_GTEST_SUITES_SCRIPT}]==])
    set(EXE \"\${exe}\")
    set(OUT \"\${ctest_file}\")
    set(WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(PROPS \"${props}\")
    set(NOLEAK [==[${noleak}]==])
    set(ONLY [==[${only}]==])
    include([==[${VANTREL_GTEST_SUITES_SCRIPT}]==])
  endif()
  include(\"\${ctest_file}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Pure rules pass in milliseconds, but a sanitizer process takes seconds to start: such a program
# runs as SHARDS processes, each with its slice of the tests (GoogleTest sharding). A failing
# entry's output names each failing test.
function(vantrel_add_test_shards target)
  cmake_parse_arguments(A "" "SHARDS" "PROPERTIES" ${ARGN})
  foreach(i RANGE 1 ${A_SHARDS})
    math(EXPR index "${i} - 1")
    set(name "${target} ${i}/${A_SHARDS}")
    add_test(NAME "${name}" COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT
      "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${index};XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/suite-data/shard-${i}"
      ${A_PROPERTIES})
  endforeach()
endfunction()
