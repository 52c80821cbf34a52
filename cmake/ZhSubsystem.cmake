# zh_subsystem(<name> [DEPENDS <targets>...] [UI_DEPENDS <targets>...])
#
# Makes the library target zh_<name> from the sources under src/<name>/, all but
# those under src/<name>/ui/. When src/<name>/ui/ holds sources, a second target
# zh_<name>_ui is made from them; it links zh_<name> and Qt 6 Widgets. A folder with
# a CMakeLists.txt of its own is added as it stands instead; so is a folder below it,
# in ui/ or not, with a CMakeLists.txt (a library of its own, added after zh_<name>).
function(zh_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;UI_DEPENDS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${name})
    return()
  endif()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/${name}/ui/")
  # Folders outside ui/ with a CMakeLists.txt of their own (plug-ins built as shared
  # objects) are left out of the library and added after it.
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  list(FILTER own_lists EXCLUDE REGEX "/${name}/ui/")
  foreach(lib IN LISTS own_lists)
    get_filename_component(lib_dir ${lib} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${lib_dir}/")
  endforeach()
  add_library(zh_${name} STATIC ${sources})
  target_include_directories(zh_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zh_${name} PUBLIC ${ARG_DEPENDS})
  foreach(lib IN LISTS own_lists)
    get_filename_component(lib_dir ${lib} DIRECTORY)
    add_subdirectory(${lib_dir})
  endforeach()

  file(GLOB_RECURSE ui_sources CONFIGURE_DEPENDS ${dir}/ui/*.cpp)
  file(GLOB ui_libs CONFIGURE_DEPENDS ${dir}/ui/*/CMakeLists.txt)
  foreach(lib IN LISTS ui_libs)
    get_filename_component(lib_dir ${lib} DIRECTORY)
    list(FILTER ui_sources EXCLUDE REGEX "^${lib_dir}/")
    add_subdirectory(${lib_dir})
  endforeach()
  if(ui_sources)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_library(zh_${name}_ui STATIC ${ui_sources})
    set_target_properties(zh_${name}_ui PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    target_link_libraries(zh_${name}_ui PUBLIC zh_${name} Qt6::Widgets ${ARG_UI_DEPENDS})
  endif()
endfunction()

# zh_add_tests(<name> [LIBS <targets>...] [LABELS <labels>...] [DIR <folder>] [EXCLUDE <subfolders>...])
#
# Makes the GoogleTest program <name>_tests from the sources under tests/<name>/
# (or DIR), but those in its subfolders named by EXCLUDE (programs of their own), and
# registers every test in it with ctest: one entry a test, or, when ZH_TEST_GROUPS is
# set in ctest's environment (as scripts/test does), one entry a suite with the tests
# of tests/long_tests.txt alone (cmake/ZhTestGroups.cmake).
function(zh_add_tests name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;LABELS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/${sub}/")
  endforeach()
  zh_unity_batches(${name}_tests sources)
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE zh_test_support ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props "")
  if(ARG_LABELS)
    set(props "LABELS;${ARG_LABELS}")
  endif()
  # The tests are listed when ctest starts, as gtest_discover_tests(... DISCOVERY_MODE
  # PRE_TEST) does, and again after the program or the long list changed.
  set(exe $<TARGET_FILE:${name}_tests>)
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  set(single "${dir}/${name}_tests_single.cmake")
  set(grouped "${dir}/${name}_tests_grouped.cmake")
  set(long "${PROJECT_SOURCE_DIR}/tests/long_tests.txt")
  set(include "${dir}/${name}_tests_include.cmake")
  file(GENERATE OUTPUT "${include}" CONTENT "if(NOT EXISTS [==[${exe}]==])
  add_test(${name}_tests_NOT_BUILT ${name}_tests_NOT_BUILT)
  return()
endif()
if(\"\$ENV{ZH_TEST_GROUPS}\" STREQUAL \"\")
  if(NOT EXISTS [==[${single}]==] OR NOT [==[${single}]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${single}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${CMAKE_ROOT}/Modules/GoogleTestAddTests.cmake]==])
    gtest_discover_tests_impl(
      TEST_EXECUTABLE [==[${exe}]==] TEST_EXECUTOR [==[]==] TEST_WORKING_DIR [==[${dir}]==]
      TEST_EXTRA_ARGS [==[]==] TEST_PROPERTIES [==[${props}]==] TEST_PREFIX [==[]==]
      TEST_SUFFIX [==[]==] TEST_FILTER [==[]==] NO_PRETTY_TYPES [==[FALSE]==]
      NO_PRETTY_VALUES [==[FALSE]==] TEST_LIST [==[${name}_tests_TESTS]==]
      CTEST_FILE [==[${single}]==] TEST_DISCOVERY_TIMEOUT [==[60]==] TEST_XML_OUTPUT_DIR [==[]==])
  endif()
  include([==[${single}]==])
else()
  if(NOT EXISTS [==[${grouped}]==] OR NOT [==[${grouped}]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${grouped}]==] IS_NEWER_THAN [==[${long}]==] OR
     NOT [==[${grouped}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${PROJECT_SOURCE_DIR}/cmake/ZhTestGroups.cmake]==])
    zh_group_tests(EXECUTABLE [==[${exe}]==] WORKING_DIR [==[${dir}]==] CTEST_FILE [==[${grouped}]==]
                   PROGRAM ${name} LABELS [==[${ARG_LABELS}]==] LONG_LIST [==[${long}]==])
  endif()
  include([==[${grouped}]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# The unity batches of a test program (ZH_UNITY_TESTS in cmake/ZhOptions.cmake): the
# list <sources_var> of its sources becomes the batches and the sources that compile
# alone. Each batch is a source of the build tree that includes up to
# ZH_UNITY_BATCH test sources by paths relative to it, so that its text, like every
# compile command, is the same in every clone and a compiler cache serves a fresh clone.
function(zh_unity_batches target sources_var)
  if(NOT ZH_UNITY_TESTS)
    return()
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/tests/unity_alone.txt alone REGEX "^[^#]")
  list(TRANSFORM alone PREPEND ${PROJECT_SOURCE_DIR}/tests/)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(kept "")
  set(batched "")
  foreach(source IN LISTS ${sources_var})
    if(source IN_LIST alone)
      list(APPEND kept ${source})
    else()
      list(APPEND batched ${source})
    endif()
  endforeach()
  set(batches "")
  list(LENGTH batched count)
  set(first 0)
  while(first LESS count)
    list(SUBLIST batched ${first} ${ZH_UNITY_BATCH} members)
    set(content "")
    foreach(source IN LISTS members)
      file(RELATIVE_PATH path ${dir} ${source})
      string(APPEND content "#include \"${path}\"\n")
    endforeach()
    list(LENGTH batches index)
    file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${content}" @ONLY)
    list(APPEND batches ${dir}/batch_${index}.cpp)
    math(EXPR first "${first} + ${ZH_UNITY_BATCH}")
  endwhile()
  set(${sources_var} ${batches} ${kept} PARENT_SCOPE)
endfunction()
