# Runs the layout dump and compiles its output for x86_64-w64-mingw32.
if(NOT EXISTS ${MINGW_INCLUDE}/winddi.h)
  message(FATAL_ERROR "mingw-w64 headers missing under ${MINGW_INCLUDE}: install mingw-w64-common")
endif()
execute_process(COMMAND ${DUMP} OUTPUT_FILE ${OUT} RESULT_VARIABLE dump_rc)
if(NOT dump_rc EQUAL 0)
  message(FATAL_ERROR "layout dump failed: ${dump_rc}")
endif()
execute_process(COMMAND ${CLANG} -print-resource-dir OUTPUT_VARIABLE resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(
  COMMAND ${CLANG} --target=x86_64-w64-mingw32 -fsyntax-only -nostdinc
          -isystem ${resource_dir}/include -isystem ${STUB_INCLUDE} -isystem ${MINGW_INCLUDE} ${OUT}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "records disagree with the 64-bit Windows layout:\n${err}")
endif()
