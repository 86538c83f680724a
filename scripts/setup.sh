#!/usr/bin/env bash
# Installs what the build needs (Debian 12), configures and builds (all, or one preset and target), and
# creates the private Wine prefix. Safe to run again: it installs and rebuilds only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang libclang-rt-14-dev python3 g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
          wine wine64 xvfb xauth libboost1.81-dev zlib1g-dev libz-mingw-w64-dev unicode-data libgtest-dev
          libbenchmark-dev libgcrypt20-dev libgcrypt-mingw-w64-dev nsis lzma-dev
          fonts-wqy-microhei fonts-tlwg-loma-ttf fonts-lohit-deva)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build() { # preset [target]
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" ${2:+--target "$2"}
}
case "${1:-all}" in
  windows) build windows "${2:-}" ;;
  native) build native "${2:-}" ;;
  tsan) build tsan "${2:-}" ;;
  all) build native; build tsan; build windows ;;
esac

# The prefix is created once; later runs find it.
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix in $WINEPREFIX" >&2
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# Fonts for Chinese, Japanese, Korean, Thai and Hindi under the names the program and Windows use;
# imported again only when the file has changed since the last import.
if ! cmp -s scripts/wine-fonts.reg "$WINEPREFIX/kw-fonts.reg"; then
  wine regedit /S "Z:$PWD/scripts/wine-fonts.reg" >/dev/null 2>&1
  wineserver -w
  cp scripts/wine-fonts.reg "$WINEPREFIX/kw-fonts.reg"
fi
