#!/usr/bin/env python3
"""Generates src/matching/NaturalSearchTables.inc from Unicode's UnicodeData.txt.

Two tables over UTF-16 code units (surrogate halves are neither letters nor foldable):
- kWordCharRanges: ranges of code units that are letters (Lu, Ll, Lt, Lm, Lo) or decimal digits
  (Nd); everything else counts as a separator for StripSpecialChars.
- kAccentFolds: non-ASCII code units that fold to one ASCII letter. A character folds to the
  ASCII letter its canonical decomposition (applied recursively) starts with, so "e" with acute,
  "E" with circumflex and dot below and so on all fold to their base letter. A short list of Latin
  letters without a canonical decomposition (strokes, ligatures, dotless i, long s...) is added by
  hand, mapped to the single letter a reader sees in them, and the fullwidth forms of ASCII letters
  and digits fold to them, as the Windows best-fit conversion to US-ASCII does. Every other
  non-ASCII code unit folds to "?".

Usage: tools/gen_natural_search_tables.py [/usr/share/unicode/UnicodeData.txt] \
           > src/matching/NaturalSearchTables.inc
"""
import sys

WORD_CATEGORIES = {"Lu", "Ll", "Lt", "Lm", "Lo", "Nd"}

# Latin letters that have no canonical decomposition but an obvious base letter. Multi-letter
# readings ("ae", "ss", "th") are cut to their first letter so that folding keeps the length of
# the text, which the positions reported by the matchers rely on.
EXTRA_FOLDS = {
    0x00AA: "a", 0x00BA: "o",  # ordinal indicators (letters, and folded so by Windows too)
    0x00C6: "A", 0x00E6: "a",  # AE ligature
    0x00D0: "D", 0x00F0: "d",  # eth
    0x00D8: "O", 0x00F8: "o",  # o with stroke
    0x00DE: "T", 0x00FE: "t",  # thorn
    0x00DF: "s", 0x1E9E: "S",  # sharp s
    0x0110: "D", 0x0111: "d",  # d with stroke
    0x0126: "H", 0x0127: "h",  # h with stroke
    0x0131: "i",               # dotless i
    0x0132: "I", 0x0133: "i",  # IJ ligature
    0x0138: "k",               # kra
    0x013F: "L", 0x0140: "l",  # l with middle dot
    0x0141: "L", 0x0142: "l",  # l with stroke
    0x0149: "n",               # n preceded by apostrophe
    0x014A: "N", 0x014B: "n",  # eng
    0x0152: "O", 0x0153: "o",  # OE ligature
    0x0166: "T", 0x0167: "t",  # t with stroke
    0x017F: "s",               # long s
    0x0180: "b", 0x0181: "B", 0x0182: "B", 0x0183: "b",
    0x0187: "C", 0x0188: "c", 0x0189: "D", 0x018A: "D", 0x018B: "D", 0x018C: "d",
    0x0191: "F", 0x0192: "f", 0x0193: "G", 0x0197: "I", 0x0198: "K", 0x0199: "k",
    0x019A: "l", 0x019D: "N", 0x019E: "n", 0x019F: "O",
    0x01A4: "P", 0x01A5: "p", 0x01AB: "t", 0x01AC: "T", 0x01AD: "t", 0x01AE: "T",
    0x01B2: "V", 0x01B3: "Y", 0x01B4: "y", 0x01B5: "Z", 0x01B6: "z",
    0x01C4: "D", 0x01C5: "D", 0x01C6: "d",  # DZ with caron digraphs
    0x01C7: "L", 0x01C8: "L", 0x01C9: "l",  # LJ
    0x01CA: "N", 0x01CB: "N", 0x01CC: "n",  # NJ
    0x01E4: "G", 0x01E5: "g",  # g with stroke
    0x01F1: "D", 0x01F2: "D", 0x01F3: "d",  # DZ
    0x0221: "d", 0x0234: "l", 0x0235: "n", 0x0236: "t", 0x0237: "j",
    0x023A: "A", 0x023B: "C", 0x023C: "c", 0x023D: "L", 0x023E: "T", 0x023F: "s", 0x0240: "z",
    0x0243: "B", 0x0246: "E", 0x0247: "e", 0x0248: "J", 0x0249: "j",
    0x024A: "Q", 0x024B: "q", 0x024C: "R", 0x024D: "r", 0x024E: "Y", 0x024F: "y",
    0x0261: "g",               # script g
}


def read(path):
    """Yields (code, name, category, decomposition) for every BMP code point, expanding ranges."""
    first = None
    with open(path, encoding="ascii") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            code, name, cat, decomp = int(fields[0], 16), fields[1], fields[2], fields[5]
            if name.endswith(", First>"):
                first = code
                continue
            if name.endswith(", Last>"):
                for c in range(first, code + 1):
                    if c <= 0xFFFF:
                        yield c, name, cat, ""
                first = None
                continue
            if code <= 0xFFFF:
                yield code, name, cat, decomp


def ranges(codes):
    out = []
    for c in sorted(codes):
        if out and out[-1][1] == c - 1:
            out[-1][1] = c
        else:
            out.append([c, c])
    return out


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/UnicodeData.txt"
    entries = list(read(path))
    decomp = {}
    word = set()
    for code, _name, cat, d in entries:
        if cat in WORD_CATEGORIES and not 0xD800 <= code <= 0xDFFF:
            word.add(code)
        if d and not d.startswith("<"):
            decomp[code] = [int(x, 16) for x in d.split()]

    def base(c):
        while c in decomp:
            c = decomp[c][0]
        return c

    folds = {}
    for code, _name, _cat, d in entries:
        if code < 0x80:
            continue
        b = base(code)
        if b < 0x80 and chr(b).isalpha():
            folds[code] = chr(b)
        elif d.startswith("<wide> ") and len(d.split()) == 2:
            w = int(d.split()[1], 16)
            if w < 0x80 and chr(w).isalnum():
                folds[code] = chr(w)
    for code, letter in EXTRA_FOLDS.items():
        folds.setdefault(code, letter)

    out = sys.stdout
    out.write("// Generated by tools/gen_natural_search_tables.py from UnicodeData.txt; do not edit.\n")
    out.write("// Code-unit ranges of letters and decimal digits.\n")
    out.write("inline constexpr TCodeRange kWordCharRanges[] = {\n")
    items = ranges(word)
    for i in range(0, len(items), 6):
        row = ", ".join(f"{{0x{a:04X}, 0x{b:04X}}}" for a, b in items[i:i + 6])
        out.write(f"    {row},\n")
    out.write("};\n")
    out.write("// Non-ASCII code units that fold to an ASCII letter or digit; all others fold to '?'.\n")
    out.write("inline constexpr TAccentFold kAccentFolds[] = {\n")
    items = sorted(folds.items())
    for i in range(0, len(items), 8):
        row = ", ".join(f"{{0x{a:04X}, '{b}'}}" for a, b in items[i:i + 8])
        out.write(f"    {row},\n")
    out.write("};\n")


if __name__ == "__main__":
    main()
