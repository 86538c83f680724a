#!/usr/bin/env bash
# Builds the Windows release artefacts into build/package/ (see setup.sh for the build itself):
#   Kwensa-<version>-portable.zip   the folder "Kwensa Portable" with kwensa.exe and kwensa-cli.exe;
#                                   a path holding "portable" is what makes the program keep its
#                                   settings as a portable copy does
#   Kwensa-<version>-setup.exe      the installer (installer/kwensa.nsi): current user by default,
#                                   /AllUsers for every user, /S silent, /D=<folder> last
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh windows kw_installer >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
bin=build/windows/installer/bin
out=build/package
rm -rf "$out"
mkdir -p "$out"

python3 - "$bin" "$out/Kwensa-$version-portable.zip" <<'PY'
import sys, zipfile
from pathlib import Path
bin_dir, target = Path(sys.argv[1]), sys.argv[2]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name in ("kwensa.exe", "kwensa-cli.exe"):
        z.write(bin_dir / name, f"Kwensa Portable/{name}")
PY
cp "build/windows/installer/kwensa-$version-setup.exe" "$out/Kwensa-$version-setup.exe"
ls -l "$out"
