#!/usr/bin/env bash
# Sets up and builds (see setup.sh), then opens kwensa.exe under Wine; the arguments given are its
# command line. On the user's display the window stays until it is closed. Where there is no display
# it runs under Xvfb for KW_WINDOW_SECONDS (default 8) seconds, and what the screen shows then is
# saved as build/window.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ -z "${KW_WINDOW_INSIDE_X:-}" ]; then
  scripts/setup.sh windows kwensa >&2
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    export WINEPREFIX="$root/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    exec wine build/windows/kwensa.exe "$@"
  fi
  # Xvfb keeps its screen in a file of this folder, in the X window dump format.
  fb=$(mktemp -d)
  trap 'rm -rf "$fb"' EXIT
  KW_WINDOW_INSIDE_X=1 KW_WINDOW_FB=$fb xvfb-run -a -s "-screen 0 1280x900x24 -fbdir $fb" "$root/scripts/window.sh" "$@"
  echo "window.sh: picture in build/window.png" >&2
  exit
fi

export WINEPREFIX="$root/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine build/windows/kwensa.exe "$@" </dev/null >/dev/null 2>&1 &
program=$!
sleep "${KW_WINDOW_SECONDS:-8}"
python3 - "$KW_WINDOW_FB/Xvfb_screen0" "$root/build/window.png" <<'PY'
# X window dump (24-bit true colour, as Xvfb keeps it) to PNG, with the standard library only.
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header_size, width, height = h[0], h[4], h[5]
byte_order, bits_per_pixel, bytes_per_line = h[7], h[11], h[12]
masks, ncolors = h[14:17], h[19]
if bits_per_pixel != 32:
    sys.exit("unexpected X dump: %d bits per pixel" % bits_per_pixel)
# Where each colour sits in a pixel's four bytes, as stored.
def byte_of(mask):
    shift = (mask & -mask).bit_length() - 1
    return shift // 8 if byte_order == 0 else 3 - shift // 8
order = [byte_of(m) for m in masks]
pixels = data[header_size + 12 * ncolors:]
rows = bytearray()
for y in range(height):
    line = pixels[y * bytes_per_line : y * bytes_per_line + 4 * width]
    out = bytearray(3 * width)
    for c in range(3):
        out[c::3] = line[order[c]::4]
    rows += b"\0" + out
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
