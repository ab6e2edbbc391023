# The WebAssembly build's libraries: built by scripts/setup-web.sh from Debian's source
# packages into a cache outside the work tree, and made into the same target names as
# the native build's find_package() gives, so that src/ links them alike.
if(DEFINED ENV{HORROR_WEB_CACHE})
  set(HORROR_WEB_DEFAULT_SYSROOT "$ENV{HORROR_WEB_CACHE}/sysroot")
else()
  set(HORROR_WEB_DEFAULT_SYSROOT "$ENV{HOME}/.cache/horror-web/sysroot")
endif()
set(HORROR_WEB_SYSROOT "${HORROR_WEB_DEFAULT_SYSROOT}" CACHE PATH
    "The libraries built by scripts/setup-web.sh (its last line of output)")
if(NOT EXISTS "${HORROR_WEB_SYSROOT}/lib/libbox2d.a")
  message(FATAL_ERROR "No web libraries in ${HORROR_WEB_SYSROOT}: run scripts/setup-web.sh first "
                      "(or pass -DHORROR_WEB_SYSROOT=the folder it printed)")
endif()

# Threads for the database workers; C++ exceptions caught as natively (emscripten's
# default aborts on the first throw), by emscripten's JavaScript exceptions: with this
# toolchain (emscripten 3.1.6, LLVM 14) WebAssembly's own exceptions in a threaded module
# catch only `catch (...)`, never by type, so every typed error path ended the program.
# The price, a call that may throw goes through a JavaScript trampoline, is measured in
# docs/web.md (frame_bench).
# HORROR_WEB_EXCEPTIONS=wasm builds the other way, only to measure the difference.
set(HORROR_WEB_EXCEPTIONS js CACHE STRING "The web build's exceptions: js (catch by type), wasm (for measurement only)")
# scripts/setup-web.sh compiles the C++ libraries that throw (OpenCV) with the flag of the
# next line, read from here so that the two cannot differ.
set(HORROR_WEB_EH_FLAG -fexceptions)
if(HORROR_WEB_EXCEPTIONS STREQUAL "wasm")
  set(HORROR_WEB_EH -fwasm-exceptions)
else()
  set(HORROR_WEB_EH ${HORROR_WEB_EH_FLAG})
endif()
add_compile_options(-pthread ${HORROR_WEB_EH})
# Each program's link (apps/web, tests/web): worker threads are started before main()
# runs, since Node (and the browser) start a worker only when the main thread yields,
# which a blocking wait never does.
set(HORROR_WEB_THREAD_FLAGS -sPTHREAD_POOL_SIZE=8 -sALLOW_MEMORY_GROWTH=1 -sFETCH=1)
# The toolchain's libc++ has the Coroutines TS header only (platform/core/Coroutine.h);
# its compiler warns about that on every coroutine.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-pthread ${HORROR_WEB_EH})
# The link optimises too (wasm-opt, no run-time assertions in the JavaScript): without
# a level of its own emcc links as at -O0, whatever the objects were compiled with.
add_link_options($<$<CONFIG:Release>:-O2>)

function(horror_web_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${HORROR_WEB_SYSROOT}/lib/${file}"
                        INTERFACE_INCLUDE_DIRECTORIES "${HORROR_WEB_SYSROOT}/include")
endfunction()
horror_web_library(SQLite::SQLite3 libsqlite3.a)
horror_web_library(box2d::box2d libbox2d.a)
# The page camera's QR reader (the image scanner with the QR decoder only).
horror_web_library(web_zbar libzbar.a)
foreach(target nlohmann_json::nlohmann_json CLI11::CLI11 stb)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${HORROR_WEB_SYSROOT}/include")
endforeach()

# The tag tracker's OpenCV modules, static, through the package's own CMake files (they
# name each module's dependencies and the zlib beside them).
set(OpenCV_DIR "${HORROR_WEB_SYSROOT}/lib/cmake/opencv4")
if(NOT EXISTS "${OpenCV_DIR}/OpenCVConfig.cmake")
  message(FATAL_ERROR "No OpenCV in ${HORROR_WEB_SYSROOT}: run scripts/setup-web.sh again (it builds OpenCV)")
endif()
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs features2d calib3d video NO_DEFAULT_PATH)

# SDL2 and its companions (window, GL context, input, text, pictures, sound), static,
# each before what it builds on.
add_library(web_sdl INTERFACE IMPORTED GLOBAL)
set_target_properties(web_sdl PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${HORROR_WEB_SYSROOT}/include")
foreach(lib SDL2_ttf freetype SDL2_mixer SDL2_image SDL2)
  set_property(TARGET web_sdl APPEND PROPERTY INTERFACE_LINK_LIBRARIES "${HORROR_WEB_SYSROOT}/lib/lib${lib}.a")
endforeach()

# Node runs the script runner: emscripten 3.1.6 loads its .wasm with fetch() when there
# is one, and Node's fetch() takes no file paths.
set(HORROR_NODE node --no-experimental-fetch)
