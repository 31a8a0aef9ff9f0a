# Run by the build after it links a test program: lists the program's test
# suites and writes OUTPUT, a ctest file that runs each suite in one process
# of PROGRAM, with LABELS, in WORKING_DIRECTORY. A suite's test is named
# after the program and the suite (show_test.Keys), since two programs may
# have suites of one name. A suite whose tests are all disabled is listed as
# disabled, as its tests would be. A cross build's programs run under
# EMULATOR (qemu-user for arm64), for the listing and for the tests.
get_filename_component(program_name "${PROGRAM}" NAME)
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" --gtest_list_tests WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

set(script "")
set(suite "")
# Adds the suite read so far to the script.
macro(add_suite)
  if(suite)
    set(test "${program_name}.${suite}")
    set(command "")
    foreach(word IN LISTS EMULATOR ITEMS "${PROGRAM}" "--gtest_filter=${suite}.*")
      string(APPEND command " [==[${word}]==]")
    endforeach()
    string(APPEND script "add_test([==[${test}]==]${command})\n"
           "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
           " LABELS [==[${LABELS}]==]")
    if(NOT enabled)
      string(APPEND script " DISABLED TRUE")
    endif()
    string(APPEND script ")\n")
  endif()
endmacro()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.( |$)")  # a suite: "Suite." or "Prefix/Suite.  # TypeParam = ..."
    add_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(enabled FALSE)
  elseif(line MATCHES "^  ([^ ]+)")  # one of its tests
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      set(enabled TRUE)
    endif()
  endif()
endforeach()
add_suite()
file(WRITE "${OUTPUT}" "${script}")
