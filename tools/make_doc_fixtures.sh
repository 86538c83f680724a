#!/bin/sh
# Regenerates the Word 97-2003 fixtures in tests/extract/fixtures/ from the sources in
# tools/doc_fixtures/ with LibreOffice (Debian: libreoffice-writer-nogui), and a longer plain
# document for the benchmark. The committed .doc files are what the tests read.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/extract/fixtures"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$root"/tools/doc_fixtures/* "$tmp"/
python3 - "$tmp/doc_long.html" <<'PY'
import random, sys
random.seed(7)
words = ("archive lantern meadow quartz harbour violet ember falcon pebble saffron thistle cobalt "
         "juniper orchid tundra walnut zephyr bramble copper delta").split()
paras = ["<p>" + " ".join(random.choice(words) for _ in range(40)) + f" paragraph{i}.</p>" for i in range(40)]
open(sys.argv[1], "w").write("<html><body><h1>Long plain document</h1>" + "".join(paras) + "</body></html>")
PY
cd "$tmp"
soffice -env:UserInstallation=file://$tmp/profile --headless --convert-to 'doc:MS Word 97' \
    doc_mixed.fodt doc_latin.html doc_long.html >/dev/null
cp doc_mixed.doc doc_latin.doc doc_long.doc "$out"/
