#!/usr/bin/env bash
# Builds the content search benchmark for Windows against the libraries of build/windows and runs
# it under the build's Wine prefix; arguments go to the program (folder, then terms). Run after
# `cmake --build build/windows --target kw_extract`.
set -euo pipefail
cd "$(dirname "$0")/.."
b=build/windows
libs=()
for l in extract matching core; do
  libs+=("$b/libkw_$l.a")
done
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -DNDEBUG -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN \
  -D_WIN32_WINNT=0x0A00 -Isrc -municode bench/text_search_wine.cpp -o $b/bench_text_search_wine.exe \
  -Wl,--start-group "${libs[@]}" -Wl,--end-group /usr/x86_64-w64-mingw32/lib/libz.a \
  -static -static-libgcc -static-libstdc++
exec $b/wine-run.sh $b/bench_text_search_wine.exe "$@"
