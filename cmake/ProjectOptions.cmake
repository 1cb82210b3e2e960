# Compiler flags shared by every target, and the helpers that declare
# modules, tests and fuzz targets the same way everywhere.

add_compile_options(-Wall -Wextra -ffp-contract=off -fvisibility=hidden)
if(VORN_CI)
  add_compile_options(-Werror -fsanitize=address,undefined -fno-sanitize-recover=undefined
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
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined)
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

# vorn_add_fuzzer(<name> SOURCES ... [LIBS ...])
# A libFuzzer target, built only with VORN_FUZZ on a compiler that has
# -fsanitize=fuzzer (clang); elsewhere it is left out without a word.
function(vorn_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VORN_FUZZ OR NOT VORN_HAVE_LIBFUZZER)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE platform ${F_LIBS})
endfunction()

if(VORN_FUZZ)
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
