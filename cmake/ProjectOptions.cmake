# Compiler flags shared by every target, and the helpers that declare
# modules, tests and fuzz targets the same way everywhere.

add_compile_options(-Wall -Wextra -ffp-contract=off -fvisibility=hidden)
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

find_program(VORN_CCACHE ccache)
if(VORN_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VORN_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${VORN_CCACHE})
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

# vorn_add_tests(<label> SOURCES ... [LIBS ...] [DEPENDS targets...])
# One GoogleTest executable per folder, labelled by folder for ctest -L.
function(vorn_add_tests label)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  set(exe ${label}_tests)
  add_executable(${exe} ${T_SOURCES})
  target_link_libraries(${exe} PRIVATE platform platform_testing GTest::gtest_main GTest::gmock ${T_LIBS})
  target_compile_definitions(${exe} PRIVATE
    VORN_MODULE_DIR="${VORN_MODULE_DIR}"
    VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_DEPENDS)
    add_dependencies(${exe} ${T_DEPENDS})
  endif()
  gtest_discover_tests(${exe}
    PROPERTIES LABELS ${label}
    DISCOVERY_TIMEOUT 60)
endfunction()

# vorn_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS <folder>])
# A libFuzzer target, built only with VORN_FUZZ on a compiler that has
# -fsanitize=fuzzer (clang); elsewhere it is left out without a word.
# Each target is also a ctest labelled "fuzz" that runs it for
# VORN_FUZZ_SECONDS over its seed files: CORPUS, or else the folder
# corpus/<name> beside its first source. New inputs it finds go to a folder
# of the build tree, never into the seeds; a crash fails the test and
# leaves the input that made it in fuzz-artifacts/<name>/ of the build tree.
# The target "fuzzers" builds them all (and only what they link).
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
  add_test(NAME fuzz.${name}
    COMMAND ${name} -seed=1 -max_total_time=${VORN_FUZZ_SECONDS} -timeout=30 -print_final_stats=1
            -artifact_prefix=${artifacts}/ ${dirs})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

if(VORN_FUZZ)
  set(VORN_FUZZ_SECONDS 20 CACHE STRING "How long each fuzz test runs its target, in seconds")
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
  else()
    message(STATUS "VORN_FUZZ: the compiler has no libFuzzer; fuzz targets are left out")
  endif()
endif()
