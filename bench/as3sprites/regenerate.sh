#!/bin/sh
# Compiles the benchmark's movie with Haxe (Debian's package `haxe`); the
# compiled movie is kept beside its source.
set -e
cd "$(dirname "$0")"
haxe -swf sprites.swf -swf-version 10 -swf-header 550:400:30:FFFFFF -D native-trace -main Sprites
