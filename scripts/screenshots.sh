#!/usr/bin/env bash
# Pictures of every page of kwensa.exe, in the light and the dark scheme, at 96 and 192 DPI and in
# each language given (default: English, German, Japanese; a language the program does not know
# shows English), written by the program itself into build/screenshots/ as PNG files named
# <language>-<dpi>-<scheme>-<page>.png. Needs build/windows/kwensa.exe; runs under its own Xvfb
# display and its own Wine prefix, so that the DPI it sets does not reach the test prefix.
#
#   scripts/screenshots.sh [language...]
#   scripts/screenshots.sh --quick    English at 96 DPI in the prefix and display already running
#                                     (what the Wine test run does, so the pictures keep working)
# KW_SHOTS_DPIS="96 144 192" chooses other scales.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
exe=$root/build/windows/kwensa.exe
[ -f "$exe" ] || { echo "build kwensa.exe first (cmake --build build/windows --target kwensa)" >&2; exit 2; }
out=$root/build/screenshots
mkdir -p "$out"

if [ "${1:-}" = "--quick" ]; then
  export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -f "$out"/english-96-*.png
  if ! timeout 60 wine "$exe" --screenshots "$(winepath -w "$out" 2>/dev/null)" --tag english-96 --language English \
      </dev/null >/dev/null 2>&1; then
    echo "screenshots failed" >&2
    exit 1
  fi
  n=$(ls "$out"/english-96-*.png 2>/dev/null | wc -l)
  echo "screenshots: $n pictures in $out"
  [ "$n" -eq 30 ]
  exit
fi

if [ -z "${KW_SHOTS_INSIDE_X:-}" ]; then
  # Large enough for the window at 200 %.
  KW_SHOTS_INSIDE_X=1 exec xvfb-run -a -s "-screen 0 2560x1700x24" "$0" "$@"
fi

export WINEPREFIX=$root/build/windows/wineprefix-shots WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1 || true
  wineserver -w
fi
# The same font names for Chinese, Japanese, Korean, Thai and Hindi as in the test prefix.
if ! cmp -s "$root/scripts/wine-fonts.reg" "$WINEPREFIX/kw-fonts.reg"; then
  wine regedit /S "Z:$root/scripts/wine-fonts.reg" </dev/null >/dev/null 2>&1
  wineserver -w
  cp "$root/scripts/wine-fonts.reg" "$WINEPREFIX/kw-fonts.reg"
fi

languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(English German Japanese)
outw=$(winepath -w "$out" 2>/dev/null)
status=0
for dpi in ${KW_SHOTS_DPIS:-96 192}; do
  wineserver -k >/dev/null 2>&1 || true
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
  for lang in "${languages[@]}"; do
    tag="$(echo "$lang" | tr '[:upper:]' '[:lower:]')-$dpi"
    if ! timeout 120 wine "$exe" --screenshots "$outw" --tag "$tag" --language "$lang" </dev/null >/dev/null 2>&1; then
      echo "screenshots failed: $tag" >&2
      status=1
    fi
  done
done
wineserver -k >/dev/null 2>&1 || true
ls "$out"/*.png | wc -l | xargs echo "pictures in $out:"
exit $status
