#!/usr/bin/env bash
# Runs the Windows tests under Wine; called inside xvfb-run by test.sh.
# Wine starts its background processes (services, the desktop's explorer) from the first program
# that needs them, and they inherit that program's output pipes. Started from a test, they would
# keep ctest (or a test reading a child's output) waiting for an end of file that never comes, so
# they are started here first, with no pipes attached, and stopped at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
# A short real search makes Wine start the desktop process, with no pipes attached; it then runs
# until the wineserver stops.
warm=$(mktemp -d)
wine build/windows/kwensa-cli.exe kwensa /F "/From:Z:${warm//\//\\}" </dev/null >/dev/null 2>&1
rm -rf "$warm"
for _ in $(seq 50); do pgrep -f 'system32.explorer.exe' >/dev/null && break; sleep 0.2; done
ctest --preset windows
status=$?
wineserver -k </dev/null >/dev/null 2>&1
exit $status
