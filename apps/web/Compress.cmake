# Run after BuildId.cmake: each of the page's files beside its Brotli and gzip forms
# (FILE.br, FILE.gz), which `horror serve` sends to a browser that takes them, so that
# no request pays for compressing the same bytes again. Brotli from Debian's brotli
# package (scripts/setup-web.sh installs it); without it, gzip only.
#   cmake -DPAGE=DIR -P Compress.cmake
find_program(BROTLI brotli)
find_program(GZIP gzip REQUIRED)
if(NOT BROTLI)
  message(STATUS "brotli not found: the page is precompressed with gzip only")
endif()
foreach(f index.html horror.js horror.worker.js horror.wasm horror.data sw.js)
  execute_process(COMMAND ${GZIP} -9 -n -k -f ${PAGE}/${f} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${f}: ${rc}")
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -k -f -o ${PAGE}/${f}.br ${PAGE}/${f} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "brotli ${f}: ${rc}")
    endif()
  endif()
endforeach()
