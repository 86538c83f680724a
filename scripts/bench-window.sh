#!/usr/bin/env bash
# Start-up benchmark of kwensa.exe under Wine, beside Wine's own floor: an empty program built the
# same way that shows one painted window (bench/win/empty_window.cpp). For each, the median of
# RUNS starts (default 7) of
#   first paint: process creation to the end of the window's first paint, measured by the program
#   wall:        launching wine to the program's exit, as the shell sees it
# kwensa.exe runs with the settings read-only and exits right after its first paint. One wine
# server and Wine's desktop process stay up for all runs, as on a desktop where Wine already runs.
# Then, when build/windows/kw_ui_tests.exe is there, the figures of a window running in-process
# (WindowWithFiles.DISABLED_Figures): one full UI_Responsive pass and one language switch between
# German and Finnish (medians of 9), a switch to the language already shown, and the GDI and USER
# object counts across ten page and ten scheme switches.
#
#   flock -o /tmp/kw-build.lock xvfb-run -a scripts/bench-window.sh
# Needs build/windows/kwensa.exe and kw_bench_empty_window.exe and the test prefix
# (scripts/setup.sh windows).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-7}
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
tmp=$(mktemp -d)
x11='HKCU\Software\Wine\X11 Driver'
trap 'wine reg delete "$x11" /v Managed /f </dev/null >/dev/null 2>&1; exec 3>&-
      wineserver -k 2>/dev/null || true; rm -rf "$tmp"' EXIT
wineserver -p
wineboot </dev/null >/dev/null 2>&1
# As on a desktop where Wine already runs: its desktop process stays up between the starts (it
# would otherwise end after each program and be started again by the next one), and windows are not
# handed to a window manager, which Xvfb does not have (see wine-tests.sh).
wine reg add "$x11" /v Managed /d N /f </dev/null >/dev/null 2>&1
mkfifo "$tmp/hold"
wine cmd.exe /c pause <"$tmp/hold" >/dev/null 2>&1 &
exec 3>"$tmp/hold"
for _ in $(seq 50); do pgrep -f 'system32.explorer.exe' >/dev/null && break; sleep 0.2; done
out_win=$(winepath -w "$tmp/ms.txt" 2>/dev/null)

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

measure() { # name exe args...
  local name=$1; shift
  : >"$tmp/paint" ; : >"$tmp/wall"
  # One start first that is not counted: it brings the DLLs into the page cache.
  wine "$@" "$out_win" </dev/null >/dev/null 2>&1 || true
  for ((i = 0; i < runs; i++)); do
    rm -f "$tmp/ms.txt"
    local t0 t1
    t0=$(date +%s%N)
    wine "$@" "$out_win" </dev/null >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    [ -s "$tmp/ms.txt" ] || { echo "$name: no figure written" >&2; return 1; }
    tr -d '\r' <"$tmp/ms.txt" >>"$tmp/paint"
    echo $(((t1 - t0) / 1000000)) >>"$tmp/wall"
  done
  printf '%-22s first paint %7.1f ms   wall %6d ms   (median of %d)\n' "$name" \
    "$(median <"$tmp/paint")" "$(median <"$tmp/wall")" "$runs"
}

measure "empty window (floor)" build/windows/kw_bench_empty_window.exe
measure "kwensa.exe" build/windows/kwensa.exe --first-paint

if [ -f build/windows/kw_ui_tests.exe ]; then
  wine build/windows/kw_ui_tests.exe --gtest_filter=WindowWithFiles.DISABLED_Figures \
    --gtest_also_run_disabled_tests </dev/null >"$tmp/figures.txt" 2>&1 || true
  tr -d '\r' <"$tmp/figures.txt" | grep -E '^(UI_Responsive|language switch|switch to|objects|after)' ||
    echo "window figures: none written" >&2
fi
