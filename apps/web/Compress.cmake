# Run after BuildId.cmake: each of the page's files beside its Brotli and gzip forms
# (FILE.br, FILE.gz), which `horror serve` sends to a browser that takes them, so that
# no request pays for compressing the same bytes again. Brotli from Debian's brotli
# package (scripts/setup-web.sh installs it); without it, gzip only. The server takes a
# form only when it is not older than its file: gzip gives the form its file's time to
# the nanosecond, brotli would give it only to the second (so it would seem older and
# never be sent), hence brotli's -n (the form keeps the time it was written).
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
    execute_process(COMMAND ${BROTLI} -q 11 -k -f -n -o ${PAGE}/${f}.br ${PAGE}/${f} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "brotli ${f}: ${rc}")
    endif()
  endif()
endforeach()
