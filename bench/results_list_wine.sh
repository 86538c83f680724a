#!/usr/bin/env bash
# Builds the drawn results list benchmark for Windows against the libraries of build/windows and
# runs it under the build's Wine prefix (and a virtual X display when none is set). Run after
# `cmake --build build/windows --target kw_ui`.
set -euo pipefail
cd "$(dirname "$0")/.."
b=build/windows
libs=()
for l in ui platform results search services config i18n walkers extract matching core; do
  libs+=("$b/libkw_$l.a")
done
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -DNDEBUG -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN \
  -D_WIN32_WINNT=0x0A00 -Isrc -municode bench/results_list_wine.cpp -o $b/bench_results_list_wine.exe \
  -Wl,--start-group "${libs[@]}" -Wl,--end-group /usr/x86_64-w64-mingw32/lib/libz.a \
  -lgdiplus -luxtheme -ldwmapi -lshlwapi -lole32 -loleaut32 -luuid -lshell32 -ladvapi32 -luser32 -lgdi32 \
  -lcomctl32 -lwininet -lurlmon -lpropsys -static -static-libgcc -static-libstdc++
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1200x24" $b/wine-run.sh $b/bench_results_list_wine.exe
fi
exec $b/wine-run.sh $b/bench_results_list_wine.exe
