#!/usr/bin/env bash
# Installs the WebAssembly toolchain and builds the web build's libraries.
#
# The compiler is Debian's emscripten package. Its own ports (SDL2 and others) are
# downloaded from the internet on first use, which this project cannot rely on, so
# every library the web build links is taken from Debian's source packages instead,
# pinned below by version and by the SHA-256 of its .dsc (the .dsc in turn lists the
# checksums of the tarballs, which dpkg-source verifies on extraction), and built
# with emscripten into a cache folder outside the work tree:
#
#   ${HORROR_WEB_CACHE:-~/.cache/horror-web}/
#     src/       the fetched source packages, extracted
#     build/     one build folder per library
#     sysroot/   what they install (include/, lib/, lib/pkgconfig/, lib/cmake/)
#     stamps/    one file per library: the version (and flags) the sysroot holds
#
# Safe to run again: a library whose stamp is present is not rebuilt; a changed pin
# builds anew. Prints the cache's sysroot on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

CACHE="${HORROR_WEB_CACHE:-$HOME/.cache/horror-web}"
JOBS="${HORROR_WEB_JOBS:-5}"
SYSROOT="$CACHE/sysroot"
# The flags every library is compiled with: the game links with threads (its database
# workers), and wasm objects built without them cannot be linked into a threaded module.
WEB_CFLAGS="-O2 -pthread"
# C++ libraries that throw (OpenCV reports its errors as cv::Exception) are compiled with
# the game's own exception model, read from cmake/Web.cmake so that the two cannot differ.
WEB_EXCEPTIONS=$(sed -n 's/^set(HORROR_WEB_EH_FLAG \(-f[a-z-]*exceptions\))/\1/p' cmake/Web.cmake | head -1)
if [ -z "$WEB_EXCEPTIONS" ]; then echo "setup-web: no exception flag in cmake/Web.cmake (HORROR_WEB_EH_FLAG)" >&2; exit 1; fi
# The tag tracker's OpenCV: at -O2/-Os its feature detection ran several times slower
# than at -O3 with WebAssembly SIMD, which the intrinsics (CV_ENABLE_INTRINSICS) use.
# Its rounding (cvRound, and saturate_cast through it, in every warp, resize and
# conversion) is lrint() on a target without x86 or ARM code of its own: a call into
# libc per pixel, a tenth of the tracker benchmark's samples in a profile in Node. The
# header below, forced into every file, makes it WebAssembly's own round-to-nearest-even
# (f64.nearest), as the SSE2 conversion natively.
OPENCV_ROUND_H="$SYSROOT/include/opencv-wasm-round.h"
OPENCV_ROUND_TEXT='#define CV_INLINE_ROUND_DBL(value) return (int)__builtin_rint(value)
#define CV_INLINE_ROUND_FLT(value) return (int)__builtin_rintf(value)'
OPENCV_CFLAGS="$WEB_CFLAGS $WEB_EXCEPTIONS -O3 -msimd128 -include $OPENCV_ROUND_H"
# OpenCV 4.6's WebAssembly intrinsics predate parts of WebAssembly SIMD: they declare no
# double-precision vectors (so the warps' per-pixel coordinate loop, vectorised natively,
# runs scalar), and count bits (Hamming distances of ORB descriptors), take sign masks
# (FAST), 16-bit dot products (optical flow) and float minima and maxima lane by lane or
# in several steps where one instruction does it. The patches in
# scripts/web-patches/opencv-*.patch, applied to a copy of the source, give them those
# instructions, and take a JavaScript exception trampoline a row out of Mat::dot (the
# tracker's corners on the accuracy sequences came out the same to the last digit;
# docs/web-figures.md).
OPENCV_PATCHES=(scripts/web-patches/opencv-*.patch)
# Its parallel loops (cv::parallel_for_) on threads of its own, as natively: OpenCV's
# pthreads backend, the one WITH_* option left on. The page sets how many
# (web/BrowserTagTracker).
OPENCV_OPTIONS="-DWITH_PTHREADS_PF=ON"
# emscripten's JavaScript passes load Debian's node modules (acorn); a node from another
# repository does not look there by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# name=version sha256-of-.dsc
PINS=(
  "box2d=2.4.1-3 d9937a4737cc75489094d5dece12f44de3f880191ab56381899a47a1de9fad6d"
  "sqlite3=3.40.1-2+deb12u2 ee3459ae9d00939741c7708fc1b8ce1bde12d8c3fb1dfa005bbbc8651d884e23"
  "libsdl2=2.26.5+dfsg-1 95b9a18130d98164e7856eca8ac1a2eb65d822ac4872ef8862ceed2cb1662136"
  "freetype=2.12.1+dfsg-5+deb12u4 eead829b4bc79107e8e79c4da006110dffe264f9d48b3ba02f76cf7e84b64389"
  "libsdl2-ttf=2.20.1+dfsg-2 46a54b380c3a81ddda5a62d31204621411276cafdebd97011b4ad2c0f085e64b"
  "libsdl2-image=2.6.3+dfsg-1 185eaaba97a90b71f2c951a60c61b7ea400129b0fefe5b9272cabd709ec0c7ed"
  "libsdl2-mixer=2.6.2+dfsg-2 ef16e515917151751644bc9413383864527bbb58707803deb683e0c91b0aacc0"
  "benchmark=1.7.1-1 14113b4e003a69ed226525bdcb283c57082497dd1d581af72d84f50f1c1e59d5"
  "zbar=0.23.92-7+deb12u1 e49f0116d235cc50dcfafa1053292ccf8d0d75b21fa9b5afb00e3f0894d3d5e0"
  "zlib=1:1.2.13.dfsg-1 3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8"
  "opencv=4.6.0+dfsg-12 66d014c59f65ed670ee05d5695e5c0a500fa7ce2539a32bfa15ef5a9da2a4ffd"
)
# A library with flags of its own is rebuilt when they change: its stamp names them.
declare -A OWN_FLAGS=([opencv]="$OPENCV_CFLAGS")
# ... or the text of a header they include, or of the patches made to their source.
declare -A OWN_TEXT=([opencv]="$OPENCV_ROUND_TEXT$(cat "${OPENCV_PATCHES[@]}")")
# ... or its own configure options.
declare -A OWN_OPTIONS=([opencv]="$OPENCV_OPTIONS")

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# --- Debian packages: the compiler, the tools the library builds run, header-only libraries.
PACKAGES=(emscripten nodejs dpkg-dev patch tcl cmake ninja-build pkg-config libstb-dev nlohmann-json3-dev libcli11-dev fonts-nanum brotli fonttools)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs may come from another repository under the same name; any node works.
if command -v node >/dev/null; then missing=("${missing[@]/nodejs}"); fi
read -ra missing <<<"${missing[*]:-}"
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-web: Debian packages already installed, skipped"
else
  echo "setup-web: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- Debian's source packages, from the same release and mirrors as the binary ones.
SRC_LIST=/etc/apt/sources.list.d/horror-web-src.sources
if ! grep -rqs "^Types:.*deb-src\|^deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "setup-web: adding deb-src entries ($SRC_LIST)"
  # The binary entries' deb822 stanzas, with deb-src as their type.
  src_entries=$(sed -n '/^Types:.*deb\b/,/^$/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
                sed 's/^Types:.*/Types: deb-src/')
  if [ -z "$src_entries" ]; then
    src_entries=$(grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /')
    SRC_LIST=/etc/apt/sources.list.d/horror-web-src.list
  fi
  echo "$src_entries" | $SUDO tee "$SRC_LIST" >/dev/null
  $SUDO apt-get update -qq
fi

mkdir -p "$CACHE/src" "$CACHE/build" "$SYSROOT" "$CACHE/stamps"

# fetch NAME VERSION SHA256: downloads and extracts the source package once; prints its folder.
fetch() {
  local name=$1 version=$2 sum=$3
  local dsc="${name}_${version#*:}.dsc" dir="$CACHE/src/$name-$version"
  if [ ! -d "$dir" ]; then
    (cd "$CACHE/src" && [ -f "$dsc" ] || apt-get source --download-only -qq "$name=$version" >/dev/null 2>&1) || {
      echo "setup-web: apt-get source $name=$version failed (is a deb-src entry for this release present?)" >&2
      exit 1
    }
    echo "$sum  $CACHE/src/$dsc" | sha256sum --check --quiet - || {
      echo "setup-web: $dsc does not have the pinned checksum" >&2
      exit 1
    }
    # dpkg-source checks every tarball against the checksums in the .dsc.
    dpkg-source -x "$CACHE/src/$dsc" "$dir" >/dev/null 2>&1 || {
      echo "setup-web: $dsc does not extract (a tarball with the wrong checksum?)" >&2
      exit 1
    }
  fi
  echo "$dir"
}

# emcmake_build NAME SOURCE_DIR CMAKE_ARGS...: configures, builds and installs into the sysroot
# (compiled with $WEB_CFLAGS, or with the library's own flags from OWN_FLAGS).
emcmake_build() {
  local name=$1 src=$2
  local flags=${OWN_FLAGS[$name]:-$WEB_CFLAGS}
  shift 2
  rm -rf "$CACHE/build/$name"
  emcmake cmake -S "$src" -B "$CACHE/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$SYSROOT" -DCMAKE_PREFIX_PATH="$SYSROOT" -DCMAKE_FIND_ROOT_PATH="$SYSROOT" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "$@" >/dev/null
  cmake --build "$CACHE/build/$name" -j "$JOBS" >/dev/null
  cmake --install "$CACHE/build/$name" >/dev/null
}

build_box2d() {
  emcmake_build box2d "$1" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
}

build_sqlite3() {
  # The amalgamation is generated by the source tree's own tools (tclsh, a host compiler).
  local b="$CACHE/build/sqlite3"
  rm -rf "$b" && mkdir -p "$b"
  (cd "$b" && "$1/configure" --disable-tcl >/dev/null && make sqlite3.c >/dev/null 2>&1)
  # No WAL: it needs shared memory between processes, which the browser has not; the
  # store falls back to a rollback journal, with the same one-transaction-per-flush.
  emcc $WEB_CFLAGS -DSQLITE_OMIT_WAL=1 -DSQLITE_OMIT_LOAD_EXTENSION=1 -DSQLITE_THREADSAFE=1 \
    -c "$b/sqlite3.c" -o "$b/sqlite3.o"
  emar rcs "$SYSROOT/lib/libsqlite3.a" "$b/sqlite3.o"
  mkdir -p "$SYSROOT/include" && cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$SYSROOT/include/"
}

build_libsdl2() {
  emcmake_build libsdl2 "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON
}

build_freetype() {
  emcmake_build freetype "$1" -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
    -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE
}

build_libsdl2-ttf() {
  emcmake_build libsdl2-ttf "$1" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2_DIR="$SYSROOT/lib/cmake/SDL2" -Dfreetype_DIR="$SYSROOT/lib/cmake/freetype"
}

build_libsdl2-image() {
  # PNG and JPEG through the stb_image the source ships; no other formats.
  emcmake_build libsdl2-image "$1" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2_DIR="$SYSROOT/lib/cmake/SDL2"
}

build_libsdl2-mixer() {
  # WAV only: the game's sounds are WAV files.
  emcmake_build libsdl2-mixer "$1" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2_DIR="$SYSROOT/lib/cmake/SDL2"
}

build_benchmark() {
  # Google Benchmark, so that bench/frame_bench.cpp runs in Node as it runs natively (the
  # Debian source finds its version through git, which a source package has not).
  emcmake_build benchmark "$1" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LIBPFM=OFF -DGIT_VERSION=1.7.1
}

build_zbar() {
  # The QR reader of the page's camera: the image scanner with the QR decoder only,
  # compiled file by file (the source's autotools build wants a camera and a window
  # system; the image scanner needs neither). zxing-cpp's Debian source has no
  # downloadable tarballs on this release's mirrors, so zbar is the web build's reader.
  local b="$CACHE/build/zbar"
  rm -rf "$b" && mkdir -p "$b"
  cat >"$b/config.h" <<'CONFIG'
#define ENABLE_QRCODE 1
#define HAVE_INTTYPES_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_UNISTD_H 1
#define HAVE_SYS_TIME_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_ICONV 1
#define ICONV_CONST
#define X_DISPLAY_MISSING 1
#define NO_STATS 1
#define PACKAGE "zbar"
#define VERSION "0.23.92"
#define ZBAR_VERSION_MAJOR 0
#define ZBAR_VERSION_MINOR 23
#define ZBAR_VERSION_PATCH 92
CONFIG
  local objs=()
  for f in img_scanner decoder image symbol convert config scanner error refcnt decoder/qr_finder \
           qrcode/bch15_5 qrcode/binarize qrcode/isaac qrcode/qrdec qrcode/qrdectxt qrcode/rs qrcode/util; do
    emcc $WEB_CFLAGS -w -I"$b" -I"$1/include" -I"$1/zbar" -c "$1/zbar/$f.c" -o "$b/${f//\//_}.o"
    objs+=("$b/${f//\//_}.o")
  done
  rm -f "$SYSROOT/lib/libzbar.a"
  emar rcs "$SYSROOT/lib/libzbar.a" "${objs[@]}"
  mkdir -p "$SYSROOT/include" && cp -r "$1/include/zbar.h" "$1/include/zbar" "$SYSROOT/include/"
}

build_zlib() {
  # For OpenCV's core (compressed FileStorage). The source's configure probes the host;
  # emscripten has unistd.h, which zconf.h must be told. Its names are prefixed (z_…,
  # fixed in the installed zconf.h): FreeType's gzip module carries its own copy of
  # zlib's inflate with the plain names, and one program links both (z_errmsg, which
  # Z_PREFIX leaves, is renamed too).
  local b="$CACHE/build/zlib"
  rm -rf "$b" && mkdir -p "$b"
  local objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
           trees uncompr zutil; do
    emcc $WEB_CFLAGS -DZ_HAVE_UNISTD_H -DZ_PREFIX -Dz_errmsg=z_z_errmsg -c "$1/$f.c" -o "$b/$f.o"
    objs+=("$b/$f.o")
  done
  mkdir -p "$SYSROOT/lib" && rm -f "$SYSROOT/lib/libz.a"
  emar rcs "$SYSROOT/lib/libz.a" "${objs[@]}"
  mkdir -p "$SYSROOT/include" && cp "$1/zlib.h" "$SYSROOT/include/"
  { echo "#define Z_PREFIX 1"; echo "#define Z_HAVE_UNISTD_H 1"; cat "$1/zconf.h"; } >"$SYSROOT/include/zconf.h"
}

build_opencv() {
  # The modules the tag tracker uses, static, no image codecs (the game decodes the tag
  # pictures itself) and no CPU dispatch: the SIMD paths are the WebAssembly ones. Every
  # WITH_* option the source declares is turned off, then OPENCV_OPTIONS' turned on.
  local off=()
  for o in $(grep -ho 'OCV_OPTION(WITH_[A-Z0-9_]*' "$1/CMakeLists.txt" | sed 's/OCV_OPTION(//' | sort -u); do
    off+=("-D$o=OFF")
  done
  mkdir -p "$SYSROOT/include" && echo "$OPENCV_ROUND_TEXT" >"$OPENCV_ROUND_H"
  # The extracted source stays as Debian ships it; the build reads a patched copy.
  local src="$CACHE/build/opencv-src"
  rm -rf "$src" && cp -a "$1" "$src"
  for p in "${OPENCV_PATCHES[@]}"; do
    patch -d "$src" -p1 --forward --quiet <"$p" || { echo "setup-web: $p does not apply to OpenCV's source" >&2; exit 1; }
  done
  # shellcheck disable=SC2086 # the options are words
  emcmake_build opencv "$src" "${off[@]}" $OPENCV_OPTIONS \
    -DBUILD_LIST=core,imgproc,imgcodecs,features2d,flann,calib3d,video -DCV_ENABLE_INTRINSICS=ON \
    -DCPU_BASELINE= -DCPU_DISPATCH= -DCV_TRACE=OFF -DBUILD_ZLIB=OFF -DZLIB_LIBRARY="$SYSROOT/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$SYSROOT/include" -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_opencv_apps=OFF -DBUILD_DOCS=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF -DBUILD_opencv_js=OFF \
    -DOPENCV_GENERATE_PKGCONFIG=OFF -DINSTALL_CREATE_DISTRIB=OFF -DOPENCV_FORCE_3RDPARTY_BUILD=OFF
}

# Header-only libraries come from Debian's binary packages, copied so that the web build
# never puts the host's /usr/include (with its glibc and OpenSSL headers) on its path.
mkdir -p "$SYSROOT/include/stb" "$SYSROOT/include/nlohmann" "$SYSROOT/include/CLI"
cp -u /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h "$SYSROOT/include/stb/"
cp -ru /usr/include/nlohmann/. "$SYSROOT/include/nlohmann/"
cp -ru /usr/include/CLI/. "$SYSROOT/include/CLI/"

built=0
for pin in "${PINS[@]}"; do
  read -r package sum <<<"$pin"
  name=${package%%=*} version=${package#*=}
  stamp="$CACHE/stamps/$name-$version"
  if [ -n "${OWN_FLAGS[$name]:-}" ]; then stamp+="-$(echo "${OWN_FLAGS[$name]}${OWN_TEXT[$name]:-}${OWN_OPTIONS[$name]:-}" | sha256sum | cut -c1-8)"; fi
  [ -f "$stamp" ] && continue
  built=$((built + 1))
  echo "setup-web: building $name $version"
  # The sysroot holds one build of a library: the stamps of its others go, or a tree that
  # asks for one of them again would take this one for it.
  rm -f "$CACHE/stamps/$name-"[0-9]*
  src=$(fetch "$name" "$version" "$sum")
  "build_$name" "$src"
  touch "$stamp"
done

[ "$built" = 0 ] && echo "setup-web: the ${#PINS[@]} web libraries are already in $CACHE, skipped"
echo "$SYSROOT"
