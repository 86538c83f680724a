#!/usr/bin/env bash
# Makes the small 7z archives of the extract tests with 7-Zip's own archiver (Debian package 7zip,
# program 7zz): the header packed with LZMA (7-Zip's default), the header stored plain, and the
# header encrypted. The damaged and cut-off forms are made by the tests from these bytes.
# Run from the repository root; output goes to tests/extract/fixtures/.
set -euo pipefail
command -v 7zz >/dev/null || { echo "7zz not found: apt-get install 7zip" >&2; exit 1; }
out="$PWD/tests/extract/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/docs/sub" "$work/src/emptydir"
echo hello >"$work/src/docs/report.txt"
echo "second file" >"$work/src/docs/sub/notes.txt"
: >"$work/src/docs/empty.txt"
printf 'x' >"$work/src/docs/ŁÓDŹ.txt"
# Fixed times, so that the archives come out the same on every run.
find "$work/src" -exec touch -d '2024-01-02 03:04:05 UTC' {} +
cd "$work/src"
rm -f "$out"/sevenzip_*.7z
7zz a -bd -bso0 -mtm=off -mtc=off -mta=off "$out/sevenzip_packed.7z" docs emptydir
7zz a -bd -bso0 -mtm=off -mtc=off -mta=off -mhc=off "$out/sevenzip_plain.7z" docs emptydir
7zz a -bd -bso0 -mtm=off -mtc=off -mta=off -pSecret -mhe=on "$out/sevenzip_encrypted.7z" docs emptydir
ls -l "$out"/sevenzip_*.7z
