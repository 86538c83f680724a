#!/usr/bin/env bash
# Sets up and builds (see setup.sh), then runs kwensa-cli.exe under Wine with the arguments given.
# Linux folders appear as drive Z: to the program, so /usr/share/doc is Z:\usr\share\doc.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh windows kwensa-cli >&2
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec wine build/windows/kwensa-cli.exe "$@"
