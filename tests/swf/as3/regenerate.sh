#!/bin/sh
# Compiles the ActionScript 3 test movies of this folder with Haxe (Debian's
# package `haxe`). The compiled movies are kept beside their sources, so the
# tests do not need Haxe; run this after changing a source.
set -e
cd "$(dirname "$0")"
for name in Demo Events Api Bitmaps Loading; do
    haxe -swf "$(echo $name | tr 'A-Z' 'a-z').swf" -swf-version 10 -swf-header 550:400:30:FFFFFF -D native-trace -main "$name"
done
# copyPixelsToByteArray needs a later player version.
haxe -swf bitmapops.swf -swf-version 11.4 -swf-header 550:400:30:FFFFFF -D native-trace -main BitmapOps
