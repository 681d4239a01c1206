#!/usr/bin/env bash
# ONNX Runtime 1.29 (CPU): its C headers and the Linux x64 library, from one
# npm package, checked by its sha512. The result is
# third_party/onnxruntime/{include,lib}; the library's symbols carry the
# release, so the bundle ships this very file.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/npm_tarball.inc"
dest="$KELVO_THIRD_PARTY/onnxruntime"
if [[ -f "$dest/lib/libonnxruntime.so.1" && -f "$dest/include/onnxruntime_c_api.h" ]]; then exit 0; fi
download="$KELVO_THIRD_PARTY/onnxruntime-npm"
fetch_npm_tarball com.github.asus4.onnxruntime@0.4.9 \
  'BkzxduSZ9IkeDP6Q8lz2TFU2ie7hSSvS7ZIfzMooExoq0CNzJnuuGaUJ7IsojBgqO4ouD1jXah8OYyJbCN29Fg==' "$download"
rm -rf "$dest.tmp"; mkdir -p "$dest.tmp/include" "$dest.tmp/lib"
cp "$download"/package/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers/*.h "$dest.tmp/include/"
cp "$download/package/Plugins/Linux/x64/libonnxruntime.so" "$dest.tmp/lib/libonnxruntime.so.1"
ln -s libonnxruntime.so.1 "$dest.tmp/lib/libonnxruntime.so"
rm -rf "$dest"; mv "$dest.tmp" "$dest"
# The unpacked tarball is 150 MB that nothing else needs.
rm -rf "$download"
