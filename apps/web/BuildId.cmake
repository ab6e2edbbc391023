# Run after the page is linked: names the build by its files' hash and writes the
# service worker for it (sw.js from sw.js.in) and the name (build-id, which `horror
# serve` sends with each file so that a cache never mixes two builds).
#   cmake -DPAGE=DIR -DTEMPLATE=sw.js.in -P BuildId.cmake
set(all "")
foreach(f index.html horror.js horror.worker.js horror.wasm horror.data)
  file(SHA256 ${PAGE}/${f} h)
  string(APPEND all "${f}:${h}\n")
endforeach()
string(SHA256 id "${all}")
string(SUBSTRING ${id} 0 16 HORROR_BUILD_ID)
configure_file(${TEMPLATE} ${PAGE}/sw.js @ONLY)
file(WRITE ${PAGE}/build-id "${HORROR_BUILD_ID}\n")
