#!/usr/bin/env bash
# Builds the libFuzzer harnesses (preset "fuzz") and runs each fuzz_* program for the given
# number of seconds (default 20), one after the other, under the shared CPU lock. Seeds come
# from the committed extract fixtures; findings land in build/fuzz/findings/.
set -euo pipefail
seconds="${1:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
lock=/tmp/kwensa-cpu.lock

if [ ! -f build/fuzz/build.ninja ]; then
  flock "$lock" cmake --preset fuzz >/dev/null
fi
targets=()
for src in tests/fuzz/*.cpp; do targets+=("fuzz_$(basename "$src" .cpp)"); done
flock "$lock" cmake --build build/fuzz -j2 --target "${targets[@]}"

mkdir -p build/fuzz/findings
status=0
for name in "${targets[@]}"; do
  exe="build/fuzz/$name"
  [ -x "$exe" ] || continue
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  case "$name" in
    fuzz_zip_reader) cp -n tests/extract/fixtures/*.docx tests/extract/fixtures/*.odt \
                       tests/extract/fixtures/*.epub "$corpus/" 2>/dev/null || true ;;
    fuzz_office_documents) cp -n tests/extract/fixtures/*.xlsx tests/extract/fixtures/*.pptx \
                             "$corpus/" 2>/dev/null || true ;;
    fuzz_rtf_text) cp -n tests/extract/fixtures/*.rtf "$corpus/" 2>/dev/null || true ;;
    fuzz_mail_text) cp -n tests/extract/fixtures/*.eml "$corpus/" 2>/dev/null || true ;;
    fuzz_xls_text) cp -n tests/extract/fixtures/*.xls "$corpus/" 2>/dev/null || true ;;
    fuzz_ppt_text) cp -n tests/extract/fixtures/*.ppt "$corpus/" 2>/dev/null || true ;;
    fuzz_msg_text) cp -n tests/extract/fixtures/*.msg "$corpus/" 2>/dev/null || true ;;
    fuzz_rar_reader) cp -n tests/extract/fixtures/*.rar "$corpus/" 2>/dev/null || true ;;
    fuzz_sevenzip_reader) cp -n tests/extract/fixtures/*.7z "$corpus/" 2>/dev/null || true ;;
    fuzz_pdf_parser) cp -n tests/extract/fixtures/pdf_*.pdf "$corpus/" 2>/dev/null || true ;;
  esac
  echo "== $name: ${seconds}s"
  if ! flock "$lock" "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="build/fuzz/findings/$name-" -print_final_stats=0 "$corpus" \
        >"build/fuzz/findings/$name.log" 2>&1; then
    echo "!! $name found a problem; see build/fuzz/findings/$name.log"
    tail -30 "build/fuzz/findings/$name.log"
    status=1
  fi
done
exit $status
