#!/bin/sh
# Regenerates the encrypted PDF fixtures in tests/extract/fixtures/ with qpdf (Debian: qpdf): one
# small page, encrypted with the empty user password under each cipher the standard security
# handler knows, and once with a real user password. The committed files are what the tests read.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/extract/fixtures"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp/plain.pdf" <<'PY'
import sys
content = b"BT /F1 12 Tf 72 700 Td (Encrypted pages open without a password) Tj ET"
objs = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
]
s = b"%PDF-1.4\n"
offs = []
for i, o in enumerate(objs):
    offs.append(len(s))
    s += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
x = len(s)
s += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
s += b"".join(b"%010d 00000 n \n" % o for o in offs)
s += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
open(sys.argv[1], "wb").write(s)
PY
cd "$tmp"
# A fixed identifier and no object streams keep the files small and the same on every run.
# RC4 and revision 5 are weak, which is why old files use them and why qpdf asks to be told.
q() { qpdf --static-id --static-aes-iv --object-streams=disable --allow-weak-crypto "$@"; }
q --encrypt "" owner 40 -- plain.pdf "$out/pdf_rc4_40.pdf"
q --encrypt "" owner 128 --use-aes=n -- plain.pdf "$out/pdf_rc4_128.pdf"
q --encrypt "" owner 128 --use-aes=y -- plain.pdf "$out/pdf_aes_128.pdf"
q --encrypt "" owner 256 --force-R5 -- plain.pdf "$out/pdf_aes_256_r5.pdf"
q --encrypt "" owner 256 -- plain.pdf "$out/pdf_aes_256.pdf"
q --encrypt user owner 256 -- plain.pdf "$out/pdf_needs_password.pdf"
