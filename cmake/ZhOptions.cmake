# Compiler flags shared by every target of the tree.
add_compile_options(-Wall -Wextra)
if(ZH_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12's flow-sensitive buffer checks misfire at -O2 on inlined std::string and
# std::vector copies (offsets near SIZE_MAX, writes "into a region of size 0");
# ASan checks the real accesses in the test build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()

if(ZH_SANITIZE AND ZH_TSAN)
  message(FATAL_ERROR "ZH_SANITIZE and ZH_TSAN exclude each other")
endif()

if(ZH_SANITIZE)
  set(_zh_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_zh_san} -O1)
  add_link_options(${_zh_san})
  # Test executables start once per test: linked at a fixed address they need no
  # million relative relocations at every start (half of a large one's start-up).
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

if(ZH_TSAN)
  set(_zh_san -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${_zh_san} -O1)
  add_link_options(${_zh_san})
endif()

# libFuzzer targets under tests/fuzz (a clang build): every target gets coverage
# instrumentation and runs under AddressSanitizer and UBSan.
option(ZH_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(ZH_FUZZ)
  set(_zh_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
               -fno-omit-frame-pointer)
  add_compile_options(${_zh_fuzz} -O1)
  add_link_options(-fsanitize=address,undefined)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# Debug information of Debug builds. Line tables only (-g1) suit the instrumented
# builds: stack traces of the sanitizers and of a debugger still name functions, files
# and lines, and the objects are a fraction of their size with full debug information,
# which makes the links and the compiler cache faster. Empty: the compiler's default.
set(ZH_DEBUG_INFO "" CACHE STRING "Debug information flag of Debug builds (empty: -g)")
if(ZH_DEBUG_INFO)
  set(CMAKE_C_FLAGS_DEBUG "${ZH_DEBUG_INFO}")
  set(CMAKE_CXX_FLAGS_DEBUG "${ZH_DEBUG_INFO}")
endif()

# LLVM's linker where it is installed, in the instrumented builds only: they link
# some forty large executables, and lld links them in less than half the time of the
# default linker. Release builds keep GCC's linker, which reads the link-time
# optimised objects of the engine core (lld cannot, and would leave a module empty).
find_program(ZH_LLD ld.lld)
if(ZH_LLD AND (ZH_SANITIZE OR ZH_TSAN OR ZH_FUZZ))
  add_link_options(-fuse-ld=lld)
endif()

# How the test programs' own sources compile. They are over half of the units of a
# build, and most of their time goes to code that each unit generates again for the
# same inline functions of GoogleTest, Qt and the standard library. Unity batches
# (ZH_UNITY_TESTS) compile several test sources as one unit, which generates it once;
# a source whose file-local names would meet another's in a batch is listed in
# tests/unity_alone.txt and compiles alone. ZH_TEST_OPTIMIZE replaces the optimisation
# level of the test sources (and of the precompiled headers of their families), for
# instance -Og, which compiles about a quarter faster than -O1; the libraries under
# test keep the build's own level.
option(ZH_UNITY_TESTS "Compile the test programs in unity batches" OFF)
set(ZH_UNITY_BATCH 8 CACHE STRING "Test sources in one unity batch")
set(ZH_TEST_OPTIMIZE "" CACHE STRING "Optimisation flag of the test programs' sources (empty: the build's)")
