#!/usr/bin/env python3
"""Writes the PDF fixtures of right-to-left text and ligatures on odd codes, used by the extract
tests and as seeds of the pdf_parser fuzzer. Run from anywhere; output goes to
tests/extract/fixtures/.

pdf_rtl_visual.pdf draws its lines as shaping engines lay them out, left to right in visual
order: a Hebrew line with a number, and an Arabic line of presentation forms (initial, medial and
final shapes, the lam-alef ligature) around a Latin word, and an Arabic line with vowel signs
drawn before the letters they belong to, and a line with a blank drawn under the letter after it. Its font knows its glyphs only by names
(uniXXXX), with no ToUnicode map.

pdf_ligature_odd_code.pdf puts ligature glyphs where Windows-1252 has other letters: "fi" and
"f_l" by /Differences on DE and FE hex under a ToUnicode map that gives the Windows-1252 letters,
"uniFB03" on C0 hex without a map, and a font in MacRomanEncoding whose DE and DF hex are "fi"
and "fl".
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "extract", "fixtures")


def pdf(objects):
    """objects: bodies of objects 1..n as bytes; object 1 is the catalog."""
    out = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def stream(data, extra=b""):
    return b"<< /Length %d %s>>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def widths():
    return b"/FirstChar 32 /LastChar 255 /Widths [" + b"500 " * 224 + b"]"


def one_page(fonts, content):
    """A one-page document: fonts is a list of font dictionary bodies named /F1, /F2..."""
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", None,
            stream(content)]
    names = b""
    for i, f in enumerate(fonts):
        objs.append(f)
        names += b"/F%d %d 0 R " % (i + 1, len(objs))
    objs[2] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + names +
               b">> >> /Contents 4 0 R >>")
    return pdf(objs)


def rtl_visual():
    # Codes from 0x80 upwards, one per letter shape, named by their Unicode value.
    letters = {}

    def code(ch):
        if ch not in letters:
            letters[ch] = 0x80 + len(letters)
        return letters[ch]

    def show(text):
        """A string of the font's codes for text drawn left to right; ASCII stays as it is."""
        return b"<" + b"".join(b"%02X" % (ord(c) if ord(c) < 128 else code(c)) for c in text) + b">"

    # Visual order of the logical lines "shalom olam 2024" (Hebrew) and "lam-alef, milaf PDF
    # jadid" (Arabic): each line's words from left to right, glyphs within a word left to right.
    hebrew = ["2024", "\u05dd\u05dc\u05d5\u05e2", "\u05dd\u05d5\u05dc\u05e9"]
    arabic = ["\ufeaa\ufef3\ufeaa\ufe9f", "PDF", "\ufed2\ufee0\ufee3", "\ufefb"]
    content = b"BT /F1 12 Tf 72 700 Td "
    for line in (hebrew, arabic):
        x = 0
        for w in line:
            content += b"%d 0 Td %s Tj " % (x, show(w))
            x = 6 * len(w) + 6
        content += b"%d -16 Td " % -sum(6 * len(w) + 6 for w in line[:-1])
    # Vowel signs as a shaping engine draws them: each mark before its letter, over the middle
    # of that letter, beyond the end of the glyph drawn before it ("qul na'am", logically).
    fatha, sukun, damma = "\u064e", "\u0652", "\u064f"
    marked = [(sukun, 3), ("\u0645", 0), (fatha, 9), ("\u0639", 6), (fatha, 15), ("\u0646", 12),
              (sukun, 27), ("\u0644", 24), (damma, 33), ("\u0642", 30)]
    x = 0
    for ch, at in marked:
        content += b"%d 0 Td %s Tj " % (at - x, show(ch))
        x = at
    # A blank under a stretched join with the next letter drawn over it, then a blank that is a
    # word space ("la lah", logically).
    content += b"%d -16 Td " % -x
    x = 0
    for ch, at in [("\u0647", 0), (" ", 6), ("\u0644", 6), (" ", 12), ("\u0627", 18), ("\u0644", 24)]:
        content += b"%d 0 Td %s Tj " % (at - x, show(ch))
        x = at
    content += b"ET"
    diffs = b" ".join(b"%d /uni%04X" % (c, ord(ch)) for ch, c in sorted(letters.items(), key=lambda x: x[1]))
    font = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Shapes /Encoding << /Differences [" + diffs +
            b"] >> " + widths() + b" >>")
    return one_page([font], content)


def ligature_odd_code():
    # A ToUnicode map that reads every code as Windows-1252, as some writers make it.
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange "
            b"<00> <FF> endcodespacerange 2 beginbfchar <DE> <00DE> <FE> <00FE> endbfchar endcmap "
            b"CMapName currentdict /CMap defineresource pop end end")
    f1 = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Lig /Encoding << /BaseEncoding /WinAnsiEncoding "
          b"/Differences [192 /uniFB03 222 /fi 254 /f_l] >> " + widths() + b" /ToUnicode 7 0 R >>")
    f2 = b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /MacRomanEncoding " + widths() + b" >>"
    content = (b"BT /F1 12 Tf 72 700 Td (de\\336ned \\376oor o\\300ce) Tj "
               b"/F2 12 Tf 0 -16 Td (\\336rst \\337ow) Tj ET")
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R "
            b">> >> /Contents 4 0 R >>", stream(content), f1, f2, stream(cmap)]
    return pdf(objs)


for name, data in (("pdf_rtl_visual.pdf", rtl_visual()), ("pdf_ligature_odd_code.pdf", ligature_odd_code())):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
