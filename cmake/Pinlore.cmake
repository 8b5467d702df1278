# pinlore_test(name SOURCES... LIBS ...): one GoogleTest executable registered with CTest.
function(pinlore_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  # Parameterised cases are named by their generator (or index), without the printed value: values such as command
  # lines would make names that are hard to pick with -R.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
endfunction()

# Coverage for the fuzz build: GCC's trace-pc hook on the code under test (static and object libraries only; the
# shared platform and UI libraries stay plain).
function(pinlore_fuzz_coverage target)
  if(PINLORE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize-coverage=trace-pc)
  endif()
endfunction()

# pinlore_fuzz(name SOURCES ... LIBS ...): a libFuzzer target fuzz_<name>, part of fuzz_all; only with PINLORE_FUZZ.
function(pinlore_fuzz name)
  if(NOT PINLORE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  file(GLOB _runtime /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
  if(NOT _runtime)
    message(FATAL_ERROR "libFuzzer runtime missing (package libclang-rt-14-dev)")
  endif()
  list(SORT _runtime)
  list(GET _runtime -1 _runtime)
  add_executable(fuzz_${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/coverage.cpp)
  # The target's own sources stay plain: the coverage hook must not call itself.
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz)
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS} ${_runtime} pthread)
  target_link_options(fuzz_${name} PRIVATE -Wl,--wrap=__sanitizer_cov_trace_pc)
  if(NOT TARGET fuzz_all)
    add_custom_target(fuzz_all)
  endif()
  add_dependencies(fuzz_all fuzz_${name})
  set_property(GLOBAL APPEND PROPERTY PINLORE_FUZZ_TARGETS ${name})
endfunction()
