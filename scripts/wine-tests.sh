#!/usr/bin/env bash
# Runs the Windows tests under Wine; called inside xvfb-run by test.sh.
#
# Wine starts its background processes (services, and explorer.exe for the desktop) from the first
# program that needs them, and they inherit that program's output. Started from a test, they keep
# ctest waiting for an end of file that never comes. So they are started here first with no output
# attached, and a do-nothing process holds the desktop for the whole run: the desktop process ends
# shortly after its last user, and would otherwise be started again from inside a test.
set -uo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
# Xvfb has no window manager, and Wine waits up to two seconds for one to acknowledge each top-level
# window that is hidden or destroyed. Windows Wine does not hand to a window manager need no such
# wait; the setting lasts for this run only.
x11='HKCU\Software\Wine\X11 Driver'
wine reg add "$x11" /v Managed /d N /f </dev/null >/dev/null 2>&1

hold=$(mktemp -d)
mkfifo "$hold/input"
wine cmd.exe /c pause <"$hold/input" >/dev/null 2>&1 &
exec 3>"$hold/input"  # keeps the pause waiting until this script closes it

# wineboot normally starts the desktop; a short real search does when it did not.
if ! pgrep -f 'system32.explorer.exe' >/dev/null; then
  wine build/windows/kwensa-cli.exe kwensa /F "/From:Z:${hold//\//\\}" </dev/null >/dev/null 2>&1 3>&-
fi
for _ in $(seq 50); do pgrep -f 'system32.explorer.exe' >/dev/null && break; sleep 0.2; done

ctest --preset windows 3>&-
status=$?
# The window's pictures, one language and scale, so that the picture run keeps working.
scripts/screenshots.sh --quick 3>&- || status=1
wine reg delete "$x11" /v Managed /f </dev/null >/dev/null 2>&1
exec 3>&-
wineserver -k </dev/null >/dev/null 2>&1
wait
rm -rf "$hold"
exit $status
