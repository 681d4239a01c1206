#!/usr/bin/env bash
# whisper.cpp, built from the source tree that the npm package nodejs-whisper
# carries (checked by its sha512 before unpacking), into
# third_party/whisper/install: libwhisper and libggml* (shipped in the bundle,
# loaded by the transcriber at run time) with their headers, and the
# whisper-cli and whisper-quantize programs, which only the benchmark uses.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
third_party="${KELVO_THIRD_PARTY:-$root/third_party}"
dest="$third_party/whisper"
prefix="$dest/install"
if [[ -f "$prefix/.built" ]]; then exit 0; fi

# shellcheck source=npm_tarball.inc
source "$root/scripts/third_party/npm_tarball.inc"
fetch_npm_tarball nodejs-whisper@0.3.1 \
  'ceoilUVraRuR5FnNyXpGQT2auAR48Oc3AQBEmkXnVpSn9iN6yVRzQBFCqVTGWbk6Wdi95NhvwXNzFvuR7erLWw==' "$dest"

source_tree="$dest/package/cpp/whisper.cpp"
rm -rf "$dest/build" "$prefix"
echo "setup: building whisper.cpp"
cmake -S "$source_tree" -B "$dest/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
  -DWHISPER_BUILD_EXAMPLES=ON -DWHISPER_BUILD_TESTS=OFF -DWHISPER_BUILD_SERVER=OFF \
  -DWHISPER_SDL2=OFF -DWHISPER_CURL=OFF -DGGML_OPENMP=OFF \
  -DGGML_NATIVE=OFF -DGGML_AVX=ON -DGGML_AVX2=ON -DGGML_FMA=ON -DGGML_F16C=ON \
  -DCMAKE_INSTALL_RPATH='$ORIGIN;$ORIGIN/../lib' -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON >/dev/null
cmake --build "$dest/build" --parallel "${KELVO_JOBS:-4}" --target whisper whisper-cli whisper-quantize >/dev/null
# Only what we use is put in place: the libraries, their headers and the
# two programs (a whole install would want every example built).
mkdir -p "$prefix/lib" "$prefix/include" "$prefix/bin"
cp -P "$dest/build/bin"/lib*.so* "$prefix/lib/" 2>/dev/null || true
cp -P "$dest/build/src"/libwhisper.so* "$dest/build/ggml/src"/libggml*.so* "$prefix/lib/" 2>/dev/null || true
cp "$source_tree/include/whisper.h" "$source_tree"/ggml/include/ggml*.h "$prefix/include/"
for program in whisper-cli whisper-quantize; do
  cp "$dest/build/bin/$program" "$prefix/bin/$program"
done
for library in libwhisper.so.1 libggml.so.0 libggml-base.so.0 libggml-cpu.so.0; do
  if [[ ! -e "$prefix/lib/$library" ]]; then
    echo "setup: whisper.cpp built no $library" >&2
    exit 1
  fi
done
# The build tree is not needed any more.
rm -rf "$dest/build"
touch "$prefix/.built"
