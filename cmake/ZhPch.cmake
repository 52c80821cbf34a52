# Precompiled headers. Most of a cold build's time went into parsing the same headers
# again in every unit: the standard library everywhere, Qt Widgets in the windows,
# GoogleTest in the tests. Each library and program is compiled with one precompiled
# header of its family instead, built once and shared with REUSE_FROM.
#
# GCC takes a precompiled header only when the unit's flags agree with those it was
# made with (position-independent code or executable, debug level, optimisation and
# the feature macros that some packages' flags define, such as fluidsynth's
# _XOPEN_SOURCE and -pthread); otherwise -Winvalid-pch warns, and -Werror fails the
# build. A family is therefore every target of one kind (library or executable) that
# links the same imported packages: those are where the outside flags come from (our
# own targets add include folders and private definitions of their own, which no
# precompiled header reads). One small object library per family, linking the same
# packages, makes the header; the members reuse it.
#
# Every header stays self-contained: a build with -DZH_PCH=OFF compiles each unit
# without the precompiled header (scripts/test builds the libraries that way in its
# clang tree once they are on).
#
# Off by default until a cold build with them is measured against one without.
option(ZH_PCH "Compile with precompiled headers shared per target family" OFF)

# Families with fewer units than this compile faster without a header of their own.
set(ZH_PCH_MIN_SOURCES 6 CACHE STRING "Fewest units a family needs for a precompiled header")

set(_zh_pch_std
  <algorithm> <array> <atomic> <bit> <cerrno> <chrono> <cmath> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <ctime> <deque> <filesystem> <fstream> <functional> <iterator>
  <limits> <map> <memory> <mutex> <new> <optional> <set> <span> <sstream> <string>
  <string_view> <system_error> <thread> <type_traits> <unordered_map> <utility> <vector>)
set(_zh_pch_qt
  <QApplication> <QButtonGroup> <QCheckBox> <QColor> <QComboBox> <QDialog> <QEvent>
  <QFont> <QFontMetrics> <QGridLayout> <QGroupBox> <QHBoxLayout> <QImage> <QKeyEvent>
  <QLabel> <QLineEdit> <QListWidget> <QMenu> <QMouseEvent> <QPainter> <QPixmap> <QPointer>
  <QPushButton> <QRadioButton> <QScrollBar> <QSpinBox> <QString> <QTimer> <QVBoxLayout>
  <QWidget>)
set(_zh_pch_test <gtest/gtest.h> <gmock/gmock.h>)

# The imported packages that <target> links, directly or through our libraries, into
# the variable <out> (sorted); ZH_TEST_SUPPORT among them when it links the test
# support library (whose forced include must come first).
function(_zh_pch_packages target out)
  set(todo ${target})
  set(seen "")
  set(packages "")
  while(todo)
    list(POP_FRONT todo item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item STREQUAL "zh_test_support")
      list(APPEND packages ZH_TEST_SUPPORT)
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      list(APPEND packages ${item})
    endif()
    set(links "")
    if(item STREQUAL target)
      get_target_property(direct ${item} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "^\\$<" OR NOT TARGET ${link})
        continue()
      endif()
      list(APPEND todo ${link})
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(${out} ${packages} PARENT_SCOPE)
endfunction()

# What decides a family, into <out>: the kind, the compile options and definitions
# that the packages hand on (but the library macros that no header of the family reads)
# and the packages whose headers the family's precompiled header holds.
function(_zh_pch_key kind packages out)
  set(key ${kind})
  foreach(package IN LISTS packages)
    if(package MATCHES "^(Qt6::Widgets|Qt6::Test|GTest::gtest|GTest::gmock|ZH_TEST_SUPPORT)$")
      list(APPEND key ${package})
    endif()
    if(NOT TARGET ${package})
      continue()
    endif()
    foreach(property INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(values ${package} ${property})
      if(NOT values)
        continue()
      endif()
      foreach(value IN LISTS values)
        # QtTest reads QT_GUI_LIB, QT_WIDGETS_LIB and QT_NETWORK_LIB; the Qt headers
        # no other library macro.
        if(value MATCHES "^QT_[A-Z]+_LIB$" AND NOT value MATCHES "^QT_(CORE|GUI|WIDGETS)_LIB$" AND
           NOT (value STREQUAL "QT_NETWORK_LIB" AND "Qt6::Test" IN_LIST packages))
          continue()
        endif()
        list(APPEND key "${value}")
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES key)
  list(SORT key)
  set(${out} "${key}" PARENT_SCOPE)
endfunction()

# Every library and program target below <dir>, into <out>.
function(_zh_pch_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _zh_pch_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level CMakeLists.txt, when every target and link
# is known.
function(zh_precompile_headers)
  _zh_pch_targets(${PROJECT_SOURCE_DIR} targets)
  # zh_libraries builds every library free of Qt (scripts/test builds it with
  # -DZH_PCH=OFF to keep their headers self-contained).
  add_custom_target(zh_libraries)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      _zh_pch_packages(${target} packages)
      if(NOT packages MATCHES "Qt6::")
        add_dependencies(zh_libraries ${target})
      endif()
    endif()
  endforeach()
  # Test code (every target that links the test support library) compiles at the
  # test programs' level, as do the precompiled headers of its families below.
  if(ZH_TEST_OPTIMIZE)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      _zh_pch_packages(${target} packages)
      if("ZH_TEST_SUPPORT" IN_LIST packages AND NOT target STREQUAL "zh_test_support")
        target_compile_options(${target} PRIVATE ${ZH_TEST_OPTIMIZE})
      endif()
    endforeach()
  endif()
  if(NOT ZH_PCH)
    return()
  endif()
  set(families "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(kind exe)
    elseif(type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      set(kind lib)
    else()
      continue()
    endif()
    # Hidden visibility (engine modules, drivers) would not agree with the family's.
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(pch ${target} PRECOMPILE_HEADERS)
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    # The test support library is linked by the test families' own header units.
    if(visibility OR pch OR reuse OR target STREQUAL "zh_test_support")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count EQUAL 0)
      continue()
    endif()
    _zh_pch_packages(${target} packages)
    _zh_pch_key(${kind} "${packages}" key)
    string(MD5 family_hash "${key}")
    string(SUBSTRING "${family_hash}" 0 8 family_hash)
    set(family "${kind}_${family_hash}")
    if(NOT family IN_LIST families)
      list(APPEND families ${family})
      set(family_${family}_kind ${kind})
      set(family_${family}_packages ${packages})
      set(family_${family}_targets "")
      set(family_${family}_count 0)
    endif()
    list(APPEND family_${family}_targets ${target})
    math(EXPR family_${family}_count "${family_${family}_count} + ${count}")
  endforeach()

  foreach(family IN LISTS families)
    if(family_${family}_count LESS ZH_PCH_MIN_SOURCES)
      continue()
    endif()
    set(packages ${family_${family}_packages})
    set(headers ${_zh_pch_std})
    set(links "")
    foreach(package IN LISTS packages)
      if(package STREQUAL "ZH_TEST_SUPPORT")
        # The paths header comes first in every test unit (it is a forced include
        # without the precompiled header). It is named through the include path, so
        # that the generated header reads the same in every clone and a compiler
        # cache serves one clone's precompiled header to another.
        list(PREPEND headers <support/test_paths.h>)
        list(APPEND headers ${_zh_pch_test})
        list(APPEND links zh_test_support)
      else()
        list(APPEND links ${package})
      endif()
    endforeach()
    if(packages MATCHES "Qt6::Widgets")
      list(APPEND headers ${_zh_pch_qt})
    endif()
    if(packages MATCHES "Qt6::Test")
      list(APPEND headers <QTest>)
    endif()
    if(packages MATCHES "GTest::gtest" AND NOT "ZH_TEST_SUPPORT" IN_LIST packages)
      list(APPEND headers ${_zh_pch_test})
    endif()
    set(donor zh_pch_${family})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/pch/${donor}.cpp
         CONTENT "// The unit that makes the precompiled header of one target family.\n")
    add_library(${donor} OBJECT ${CMAKE_BINARY_DIR}/pch/${donor}.cpp)
    target_link_libraries(${donor} PRIVATE ${links})
    if(family_${family}_kind STREQUAL "exe")
      # Programs are compiled as position-independent executables, libraries as
      # position-independent code; an object library takes the latter unless told.
      set_target_properties(${donor} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${donor} PRIVATE -fPIE)
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
    if(ZH_TEST_OPTIMIZE AND "ZH_TEST_SUPPORT" IN_LIST packages)
      target_compile_options(${donor} PRIVATE ${ZH_TEST_OPTIMIZE})
    endif()
    foreach(target IN LISTS family_${family}_targets ITEMS ${donor})
      if(NOT target STREQUAL donor)
        target_precompile_headers(${target} REUSE_FROM ${donor})
      endif()
      # The header holds the paths header: the forced include of it is left out.
      if("ZH_TEST_SUPPORT" IN_LIST packages)
        set_target_properties(${target} PROPERTIES ZH_PCH_TEST_PATHS ON)
      endif()
    endforeach()
  endforeach()
endfunction()
