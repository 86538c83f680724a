#!/usr/bin/env bash
# Builds the registry walk benchmark for Windows against the libraries of build/windows and runs it
# under the build's Wine prefix. Run after `cmake --build build/windows`.
set -euo pipefail
cd "$(dirname "$0")/.."
b=build/windows
x86_64-w64-mingw32-g++-posix -std=c++20 -O3 -DNDEBUG -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN \
  -D_WIN32_WINNT=0x0A00 -Isrc -municode bench/registry_walk.cpp -o $b/bench_registry_walk.exe \
  $b/libkw_platform.a $b/libkw_walkers.a $b/libkw_extract.a $b/libkw_matching.a \
  /usr/x86_64-w64-mingw32/lib/libz.a -ladvapi32 -lole32 -loleaut32 -luuid -lpropsys -lshell32 \
  -static -static-libgcc -static-libstdc++
exec $b/wine-run.sh $b/bench_registry_walk.exe
