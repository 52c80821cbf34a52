# Run by ctest (through the include file that zh_add_tests writes): lists the tests of
# one GoogleTest program and writes CTEST_FILE, one ctest entry per suite.
#
# A sanitizer build spends about a third of a second starting and leaving each test
# process (registering globals, scanning for leaks), which over some two thousand tests
# is a large part of the run. Grouped, each suite runs its tests in one process, in the
# order the program lists them. The tests named in LONG_LIST (one "Suite.Test" a line,
# '#' starts a comment; the instantiation and the parameter are left out) keep an entry
# each, scheduled first, so that the long ones spread over the cores. A number after the
# name is the entry's cost (1000 otherwise): the higher, the earlier it starts. The word
# "clock" at the end marks a test whose engines think on the real clock: its entry takes
# a slot of the resource "clock", which scripts/test gives as many slots as cores, so
# that such tests, which last as long on a busy core as on an idle one, never hold every
# place of ctest's -j while other tests wait.
#
# Arguments (as -D or set before the include): EXECUTABLE, WORKING_DIR, CTEST_FILE,
# PROGRAM (the name the entries start with), LABELS, LONG_LIST.

cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)

function(zh_group_tests)
  cmake_parse_arguments(ARG "" "EXECUTABLE;WORKING_DIR;CTEST_FILE;PROGRAM;LONG_LIST" "LABELS" ${ARGN})
  execute_process(COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${ARG_WORKING_DIR}" TIMEOUT 60
                  OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot list the tests of ${ARG_EXECUTABLE} (${result}):\n${output}")
  endif()

  set(long "")
  if(EXISTS "${ARG_LONG_LIST}")
    file(STRINGS "${ARG_LONG_LIST}" lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "#.*" "" line "${line}")
      string(STRIP "${line}" line)
      if(line MATCHES "^([^ ]+)( +([0-9]+))?( +clock)?$")
        set(line "${CMAKE_MATCH_1}")
        if(CMAKE_MATCH_3)
          set(cost_${line} "${CMAKE_MATCH_3}")
        endif()
        if(CMAKE_MATCH_4)
          set(clock_${line} TRUE)
        endif()
      endif()
      if(line)
        list(APPEND long "${line}")
      endif()
    endforeach()
  endif()

  # Names in the listing hold no brackets or semicolons; a line is a suite ("Suite." or
  # "Prefix/Suite.  # TypeParam = ...") or, indented, one of its tests.
  string(REPLACE "\n" ";" output "${output}")
  set(suites "")
  foreach(line IN LISTS output)
    if(line MATCHES "gtest_main\\.cc" OR line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^  ")
      string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
      list(APPEND suites "${suite}")
      set(tests_${suite} "")
    else()
      string(REGEX REPLACE " +#.*" "" test "${line}")
      string(STRIP "${test}" test)
      list(APPEND tests_${suite} "${test}")
    endif()
  endforeach()

  set(props " WORKING_DIRECTORY [==[${ARG_WORKING_DIR}]==]")
  if(ARG_LABELS)
    string(APPEND props " LABELS [==[${ARG_LABELS}]==]")
  endif()
  set(script "")
  foreach(suite IN LISTS suites)
    # The suite's name without its instantiation, as the long list names it.
    string(REGEX REPLACE "^.*/" "" bare "${suite}")
    set(grouped "")
    set(alone "")
    foreach(test IN LISTS tests_${suite})
      if(test MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
        continue()
      endif()
      string(REGEX REPLACE "/.*$" "" bareTest "${test}")
      if("${bare}.${bareTest}" IN_LIST long)
        list(APPEND alone "${test}")
      else()
        list(APPEND grouped "${test}")
      endif()
    endforeach()
    foreach(test IN LISTS alone)
      string(REGEX REPLACE "/.*$" "" bareTest "${test}")
      set(cost 1000)
      if(DEFINED cost_${bare}.${bareTest})
        set(cost "${cost_${bare}.${bareTest}}")
      endif()
      set(lane "")
      if(clock_${bare}.${bareTest})
        set(lane " RESOURCE_GROUPS clock:1")
      endif()
      string(APPEND script "add_test([==[${ARG_PROGRAM}/${suite}.${test}]==] [==[${ARG_EXECUTABLE}]==] "
                           "[==[--gtest_filter=${suite}.${test}]==])\n"
                           "set_tests_properties([==[${ARG_PROGRAM}/${suite}.${test}]==] PROPERTIES COST ${cost}${lane}${props})\n")
    endforeach()
    if(grouped)
      # The whole suite, or the suite but its long tests.
      set(filter "${suite}.*")
      if(alone)
        string(APPEND filter "-")
        set(sep "")
        foreach(test IN LISTS alone)
          string(APPEND filter "${sep}${suite}.${test}")
          set(sep ":")
        endforeach()
      endif()
      string(APPEND script "add_test([==[${ARG_PROGRAM}/${suite}.*]==] [==[${ARG_EXECUTABLE}]==] "
                           "[==[--gtest_filter=${filter}]==])\n"
                           "set_tests_properties([==[${ARG_PROGRAM}/${suite}.*]==] PROPERTIES${props})\n")
    endif()
  endforeach()
  file(WRITE "${ARG_CTEST_FILE}" "${script}")
endfunction()
