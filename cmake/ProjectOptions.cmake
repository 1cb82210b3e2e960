# Compiler flags shared by every target, and the helpers that declare
# modules, tests and fuzz targets the same way everywhere.

add_compile_options(-Wall -Wextra -ffp-contract=off -fvisibility=hidden)
# A local that hides another local of the same function (a loop's variable
# named as the value the loop works with) reads the wrong one without a
# word; gcc can say so. Other compilers (clang builds the fuzz tree) go
# without it.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-Wshadow=local VORN_HAVE_WSHADOW_LOCAL)
if(VORN_HAVE_WSHADOW_LOCAL)
  add_compile_options(-Wshadow=local)
endif()
if(VORN_CI)
  add_compile_options(-Werror)
endif()
# CI and fuzz builds run under AddressSanitizer and UndefinedBehaviorSanitizer.
# The fuzz build is made by another compiler (clang) whose warnings differ,
# so it does not turn them into errors: the CI build already does.
# A ThreadSanitizer build (VORN_TSAN) replaces them: the two cannot share a
# process. `make test` builds the language monitor's tests that way.
if(VORN_TSAN)
  set(VORN_SANITIZE ON)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(VORN_CI OR VORN_FUZZ)
  set(VORN_SANITIZE ON)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# Sanitizer builds compile at -O1, the level the sanitizers' own guides
# build at: about a third less to compile than -O2. The tests take about a
# fifth more CPU time (with their own sources unoptimised, below), a tenth
# of the compile time this saves. The release build keeps -O2.
if(VORN_SANITIZE)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-O2( |$)" "\\1-O1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
           "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
  # At -O1 gcc no longer follows how long a string can be, and takes every
  # text cut to its buffer on purpose (snprintf) for a mistake; -O2 builds
  # keep that warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-format-truncation)
  endif()
endif()

# The optimised build (Release: the print command and the benchmarks)
# optimises at -O2, the checked build's level. At -O3 gcc's wider inlining
# warned of overlaps and overflows in library code that the checked build,
# where warnings are errors, never saw; at one level, a warning of the
# optimised build is one the checked build gives too (unless the
# sanitizers' checks hide it), and CI compiles nothing more. -O3 made the
# print command no faster.
foreach(lang C CXX)
  string(REGEX REPLACE "(^| )-O3( |$)" "\\1-O2\\2" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
endforeach()

# Debug info: sanitizer reports, backtraces and profiles need function names
# and lines, which line tables give; full debug info (types, variables) makes
# the objects several times larger and every compile and link slower, so it
# is for the build a debugger needs (-DVORN_DEBUG_INFO=full).
set(VORN_DEBUG_INFO lines CACHE STRING "Debug info of RelWithDebInfo builds: lines or full")
set_property(CACHE VORN_DEBUG_INFO PROPERTY STRINGS lines full)
if(VORN_DEBUG_INFO STREQUAL "lines")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(vorn_lines -gline-tables-only)
  else()
    set(vorn_lines -g1)
  endif()
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1${vorn_lines}\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
           "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
elseif(NOT VORN_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "VORN_DEBUG_INFO is lines or full, not ${VORN_DEBUG_INFO}")
endif()

# lld (Debian's lld) links the test executables and modules in about half
# the time of the default linker; without it the default one is used.
option(VORN_LLD "Link with lld when the compiler can" ON)
if(VORN_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VORN_HAVE_LLD)
  if(VORN_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

find_program(VORN_CCACHE ccache)
if(VORN_CCACHE)
  # The test sources read a precompiled header, which ccache takes only
  # when told that the header's macros and time stamps may be trusted.
  set(vorn_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros ${VORN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${vorn_launcher})
  set(CMAKE_C_COMPILER_LAUNCHER ${vorn_launcher})
endif()

# vorn_add_module(<name> [SUFFIX <ext>] SOURCES ... [LIBS ...] [RESOURCES <script>])
# A module loaded by name at run time: <name>.so (or <name><ext>) in the
# module directory, linked against the platform layer only, with its
# resources compiled beside it as <name>.rsrc.
function(vorn_add_module name)
  cmake_parse_arguments(M "" "SUFFIX;RESOURCES" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  set(suffix ".so")
  if(M_SUFFIX)
    set(suffix ${M_SUFFIX})
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ${suffix}
    LIBRARY_OUTPUT_DIRECTORY ${VORN_MODULE_DIR})
  target_link_libraries(${name} PRIVATE platform ${M_LIBS})
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  # Every symbol a module needs must come from what it links, which the
  # linker checks. Clang leaves the sanitizer and coverage runtimes out of
  # shared objects (the executable brings them), so that check cannot hold
  # in clang's sanitizer builds; the gcc build still makes it.
  if(NOT (VORN_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  if(M_RESOURCES)
    vorn_add_resources(${name} ${M_RESOURCES})
  endif()
endfunction()

# vorn_add_resources(<module> <script>): compile a resource script into
# <module>.rsrc in the module directory. A module with no code is this file
# alone. The depfile makes every included script and data file a dependency.
function(vorn_add_resources name script)
  get_filename_component(script_abs ${script} ABSOLUTE)
  set(out ${VORN_MODULE_DIR}/${name}.rsrc)
  set(dep ${CMAKE_CURRENT_BINARY_DIR}/${name}.rsrc.d)
  add_custom_command(OUTPUT ${out}
    COMMAND rescomp ${script_abs} -o ${out} -d ${dep}
    DEPENDS rescomp ${script_abs}
    DEPFILE ${dep}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "Compiling resources of ${name}")
  add_custom_target(${name}_rsrc ALL DEPENDS ${out})
  if(TARGET ${name})
    add_dependencies(${name} ${name}_rsrc)
  endif()
endfunction()

# Tests and fuzz targets keep their system roots under TMPDIR. The stores
# there sync every write to the disk, which on a disk costs a wait each; on a
# memory file system the same calls are made and return at once. Used when
# /dev/shm has room (2 GiB), or wherever VORN_TEST_TMPDIR names.
set(VORN_TEST_TMPDIR "" CACHE PATH "Folder for the tests' temporary files (empty: /dev/shm when it has room)")
set(VORN_TEST_ENV)
if(VORN_TEST_TMPDIR)
  set(VORN_TEST_ENV TMPDIR=${VORN_TEST_TMPDIR})
elseif(IS_DIRECTORY /dev/shm)
  execute_process(COMMAND df -Pk /dev/shm OUTPUT_VARIABLE vorn_df RESULT_VARIABLE vorn_df_rc ERROR_QUIET)
  if(vorn_df_rc EQUAL 0 AND vorn_df MATCHES "\n[^ ]+ +[0-9]+ +[0-9]+ +([0-9]+)")
    if(CMAKE_MATCH_1 GREATER_EQUAL 2097152)
      set(VORN_TEST_ENV TMPDIR=/dev/shm)
    endif()
  endif()
endif()

# vorn_test_options(<target>): what every test program is compiled with.
# The test sources themselves (the code under test keeps the build's level)
# are most of what CI compiles. Unoptimised, their assertion macros compile
# in a sixth less time than at -Og; GoogleTest's headers, which every test
# source reads, come from one precompiled header (another sixth), made once
# by vorn_test_pch for all test programs.
function(vorn_test_options target)
  target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock)
  if(VORN_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
    # The leak checker's options, compiled once for every test program.
    if(NOT TARGET vorn_leak_check)
      add_library(vorn_leak_check OBJECT ${CMAKE_SOURCE_DIR}/platform/testing/leak_check_options.cpp)
    endif()
    target_link_libraries(${target} PRIVATE vorn_leak_check)
  endif()
  target_compile_definitions(${target} PRIVATE
    VORN_MODULE_DIR="${VORN_MODULE_DIR}"
    VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

option(VORN_TEST_UNITY "Compile test sources several to a unit" ON)

# vorn_add_tests(<label> SOURCES ... [LIBS ...] [DEPENDS targets...]
#                [PROGRAM <name>] [ENVIRONMENT VAR=value...])
# One GoogleTest executable per folder (<label>_tests unless PROGRAM names
# it), labelled by folder for ctest -L; ENVIRONMENT is set for its tests.
function(vorn_add_tests label)
  cmake_parse_arguments(T "" "PROGRAM" "SOURCES;LIBS;DEPENDS;ENVIRONMENT" ${ARGN})
  set(exe ${label}_tests)
  if(T_PROGRAM)
    set(exe ${T_PROGRAM})
  endif()
  add_executable(${exe} ${T_SOURCES})
  target_link_libraries(${exe} PRIVATE platform platform_testing ${T_LIBS})
  if(NOT VORN_TESTS)
    # Without GoogleTest the program is declared and never built.
    set_target_properties(${exe} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  vorn_test_options(${exe})
  # The owner of the precompiled header: a program of the same options
  # that nothing else needs (built only for its header).
  if(NOT TARGET vorn_test_pch)
    set(owner_source ${CMAKE_BINARY_DIR}/vorn_test_pch.cpp)
    file(CONFIGURE OUTPUT ${owner_source} CONTENT "// The owner of the test programs' precompiled header.\n")
    add_executable(vorn_test_pch EXCLUDE_FROM_ALL ${owner_source})
    vorn_test_options(vorn_test_pch)
    target_precompile_headers(vorn_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${exe} REUSE_FROM vorn_test_pch)
  # Test sources compile eight to a unit: the templates of GoogleTest and
  # the standard library they all use are instantiated and compiled once
  # for the eight instead of in each, which takes two fifths off the
  # tests' compile time. The names a test source keeps to itself (in its
  # anonymous namespace) must therefore differ from those of the other
  # sources of its program; VORN_TEST_UNITY=OFF compiles each on its own.
  if(VORN_TEST_UNITY)
    set_target_properties(${exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(T_DEPENDS)
    add_dependencies(${exe} ${T_DEPENDS})
  endif()
  if(VORN_TESTS)
    vorn_discover_suites(${exe} LABELS ${label} ENVIRONMENT ${VORN_TEST_ENV} ${T_ENVIRONMENT})
  endif()
endfunction()

# vorn_discover_suites(<program> [LABELS ...] [ENVIRONMENT VAR=value...])
# The tests of a GoogleTest program as ctests, one per test suite named
# <program>.<suite>, each running its suite's tests in one process: a
# process of a sanitizer build takes about a tenth of a second to start,
# which over a few thousand tests was half the time the tests took. The
# list is asked of the program once it is linked (cmake/SuiteTests.cmake);
# `<program> --gtest_filter=<suite>.<test>` runs one test.
function(vorn_discover_suites program)
  cmake_parse_arguments(D "" "" "LABELS;ENVIRONMENT" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${program}_suites)
  add_custom_command(TARGET ${program} POST_BUILD
    BYPRODUCTS ${base}.cmake
    COMMAND ${CMAKE_COMMAND}
            -D TEST_EXECUTABLE=$<TARGET_FILE:${program}>
            -D TEST_NAME_PREFIX=${program}
            -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}
            -D "TEST_LABELS=${D_LABELS}"
            -D "TEST_ENVIRONMENT=${D_ENVIRONMENT}"
            -D TEST_DISCOVERY_TIMEOUT=60
            -D CTEST_FILE=${base}.cmake
            -P ${CMAKE_SOURCE_DIR}/cmake/SuiteTests.cmake
    VERBATIM)
  file(WRITE ${base}_include.cmake
    "if(EXISTS \"${base}.cmake\")\n"
    "  include(\"${base}.cmake\")\n"
    "else()\n"
    "  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# vorn_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS <folder>])
# A libFuzzer target, built only with VORN_FUZZ on a compiler that has
# -fsanitize=fuzzer (clang); elsewhere it is left out without a word.
# Each target is also a ctest labelled "fuzz" that runs it over its seed
# files (CORPUS, or else the folder corpus/<name> beside its first source)
# and then on new inputs until VORN_FUZZ_RUNS inputs or its share of the
# time is spent: a fast target stops early, a slow one gets its whole share.
# New inputs go to a folder of the build tree, never into the seeds; a crash
# fails the test and leaves the input that made it in fuzz-artifacts/<name>/
# of the build tree. The target "fuzzers" builds them all (and only what
# they link).
function(vorn_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT VORN_FUZZ OR NOT VORN_HAVE_LIBFUZZER)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE platform ${F_LIBS})
  # fuzz_root.h: a system root of the fuzzer's own.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/fuzz)
  add_dependencies(fuzzers ${name})

  if(F_CORPUS)
    get_filename_component(seeds ${F_CORPUS} ABSOLUTE)
  else()
    list(GET F_SOURCES 0 first)
    get_filename_component(first ${first} ABSOLUTE)
    get_filename_component(first_dir ${first} DIRECTORY)
    set(seeds ${first_dir}/corpus/${name})
  endif()
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  set(artifacts ${CMAKE_BINARY_DIR}/fuzz-artifacts/${name})
  file(MAKE_DIRECTORY ${work} ${artifacts})
  set(dirs ${work})
  if(IS_DIRECTORY ${seeds})
    list(APPEND dirs ${seeds})
  else()
    message(WARNING "fuzz target ${name} has no seed folder ${seeds}")
  endif()
  # The tests are added once every target is known (vorn_add_fuzz_tests):
  # each one's share of the time depends on how many there are.
  set_property(GLOBAL APPEND PROPERTY VORN_FUZZ_TARGETS ${name})
  set_property(GLOBAL PROPERTY VORN_FUZZ_DIRS_${name} ${dirs})
  set_property(GLOBAL PROPERTY VORN_FUZZ_ARTIFACTS_${name} ${artifacts})
endfunction()

# vorn_fuzz_share(<name> <shares>): the fuzz target's part of the fuzz
# run's time, in shares (every target has one unless given more). A target
# whose every input does a device context's or a whole store's work runs a
# few hundred inputs a second where a parser runs tens of thousands: it gets
# the time it needs to reach as deep, the fast ones give it up.
function(vorn_fuzz_share name shares)
  set_property(GLOBAL PROPERTY VORN_FUZZ_SHARE_${name} ${shares})
endfunction()

# Runs at the end of the top folder: one ctest per fuzz target. The time of
# the whole fuzz run stays near VORN_FUZZ_BUDGET seconds on VORN_FUZZ_JOBS
# cores however many targets there are, each target getting its shares of
# it (vorn_fuzz_share), unless VORN_FUZZ_SECONDS gives each target a time
# of its own (and then no limit of inputs).
function(vorn_add_fuzz_tests)
  get_property(targets GLOBAL PROPERTY VORN_FUZZ_TARGETS)
  list(LENGTH targets count)
  if(count EQUAL 0)
    return()
  endif()
  set(total_shares 0)
  foreach(name IN LISTS targets)
    get_property(shares GLOBAL PROPERTY VORN_FUZZ_SHARE_${name})
    if(NOT shares)
      set(shares 1)
    endif()
    set(shares_${name} ${shares})
    math(EXPR total_shares "${total_shares} + ${shares}")
  endforeach()
  if(VORN_FUZZ_SECONDS)
    set(runs -1)
    message(STATUS "Fuzz tests: ${count} targets, each for ${VORN_FUZZ_SECONDS} s")
  else()
    set(runs ${VORN_FUZZ_RUNS})
    math(EXPR per_share "${VORN_FUZZ_BUDGET} * ${VORN_FUZZ_JOBS} / ${total_shares}")
    message(STATUS "Fuzz tests: ${count} targets, each up to ${per_share} s a share "
                   "(${total_shares} shares) or ${runs} inputs")
  endif()
  foreach(name IN LISTS targets)
    if(VORN_FUZZ_SECONDS)
      set(seconds ${VORN_FUZZ_SECONDS})
    else()
      # At least two seconds each: on few cores the run stays near its budget.
      math(EXPR seconds "${VORN_FUZZ_BUDGET} * ${VORN_FUZZ_JOBS} * ${shares_${name}} / ${total_shares}")
      if(seconds LESS 2)
        set(seconds 2)
      endif()
    endif()
    get_property(dirs GLOBAL PROPERTY VORN_FUZZ_DIRS_${name})
    get_property(artifacts GLOBAL PROPERTY VORN_FUZZ_ARTIFACTS_${name})
    # One input past a minute is a hang; the test itself ends by its own
    # time, and ctest's time-out (the target's seconds and ten minutes)
    # only ends a run that hangs however loaded the machine.
    add_test(NAME fuzz.${name}
      COMMAND ${name} -seed=1 -runs=${runs} -max_total_time=${seconds} -timeout=60
              -print_final_stats=1 -artifact_prefix=${artifacts}/ ${dirs})
    set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" "UBSAN_OPTIONS=print_stacktrace=1" ${VORN_TEST_ENV})
    math(EXPR limit "${seconds} + 600")
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz ENVIRONMENT "${env}" TIMEOUT ${limit})
  endforeach()
endfunction()

if(VORN_FUZZ)
  set(VORN_FUZZ_SECONDS "" CACHE STRING
      "Seconds each fuzz test runs its target (empty: a share of VORN_FUZZ_BUDGET)")
  set(VORN_FUZZ_BUDGET 120 CACHE STRING "Seconds the whole fuzz run takes on VORN_FUZZ_JOBS cores")
  cmake_host_system_information(RESULT vorn_cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(VORN_FUZZ_JOBS ${vorn_cores} CACHE STRING "How many fuzz tests run at once")
  set(VORN_FUZZ_RUNS 500000 CACHE STRING "Inputs after which a fuzz test stops before its time")
  add_custom_target(fuzzers)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
  check_cxx_source_compiles(
    "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }"
    VORN_HAVE_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
  if(VORN_HAVE_LIBFUZZER)
    # Coverage for the libraries the fuzzers link.
    add_compile_options(-fsanitize=fuzzer-no-link)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vorn_add_fuzz_tests)
  else()
    message(STATUS "VORN_FUZZ: the compiler has no libFuzzer; fuzz targets are left out")
  endif()
endif()

# The standard headers most of the project's code reads make up most of
# what the compiler parses: a source of a few hundred lines is a hundred
# thousand once its headers are in, and the platform layer's files cost a
# third less to compile reading them precompiled. Every library of the
# tree (static, object, shared or module, in any folder, once all are
# declared) reads them from one precompiled header, vorn_code_pch; the test
# programs have GoogleTest's (vorn_add_tests), and other programs, built
# position-independent as executables are, would need one of their own.
# It is for the sanitizer trees, which CI builds. The optimised build goes
# without, as does VORN_CODE_PCH=OFF: a check that each source includes
# what it uses, and gcc's warnings as they are without a precompiled
# header, which orders the compiler's work otherwise and so moves the
# false alarms of its bounds warnings on inlined string code.
set(VORN_CODE_PCH_HEADERS <algorithm> <cstdint> <cstring> <functional> <map> <memory> <mutex> <optional>
    <span> <string> <string_view> <vector>)
option(VORN_CODE_PCH "Precompile the standard headers the project's libraries read" ON)
function(vorn_apply_code_pch)
  if(NOT VORN_CODE_PCH OR NOT VORN_SANITIZE)
    return()
  endif()
  set(dirs ${CMAKE_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(own DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${own})
  endwhile()
  set(owner_source ${CMAKE_BINARY_DIR}/vorn_code_pch.cpp)
  file(CONFIGURE OUTPUT ${owner_source} CONTENT "// The owner of the libraries' precompiled header.\n")
  add_library(vorn_code_pch STATIC EXCLUDE_FROM_ALL ${owner_source})
  target_precompile_headers(vorn_code_pch PRIVATE ${VORN_CODE_PCH_HEADERS})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      continue()
    endif()
    get_target_property(own_pch ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own_pch OR reused)
      continue()
    endif()
    set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM vorn_code_pch)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vorn_apply_code_pch)
