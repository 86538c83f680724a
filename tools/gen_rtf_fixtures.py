#!/usr/bin/env python3
r"""Writes the RTF documents used by the extract tests and as fuzzing seeds.

rtf_word.rtf is laid out as a word processor writes a document: font, colour and style tables, an
information group, a picture, a hyperlink field, a table row, a bookmark and a footnote.
rtf_cyrillic.rtf is laid out as a small editor writes mixed scripts: a Windows-1252 document whose
fonts carry the Cyrillic and Central European character sets, so that its \'hh bytes must be read
through the code page of their font. Run from anywhere; output goes to tests/extract/fixtures/.
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "extract", "fixtures")

WORD = r"""{\rtf1\ansi\ansicpg1252\deff0\nouicompat\deflang1033{\fonttbl{\f0\fnil\fcharset0 Calibri;}{\f1\fswiss\fcharset0 Arial{\*\falt Helvetica};}}
{\colortbl ;\red255\green0\blue0;}
{\stylesheet{\s0 Normal;}{\s1\b heading 1;}}
{\*\generator Riched20 10.0.19041}{\info{\title Secret title}{\author Someone}}
\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang9 Caf\'e9 \ldblquote quoted\rdblquote  \emdash  price\tab 12\u8364?\par
{\pict\wmetafile8\picw100\pich100 0100090000034c00}See the {\field{\*\fldinst{HYPERLINK "http://example.com/"}}{\fldrslt{\ul\cf1 website}}} here.\par
\trowd\cellx1000\cellx2000 North\cell South\cell\row
Second line\rquote s end\line
{\*\bkmkstart mark}{\*\bkmkend mark}\par
{\footnote \pard A footnote text}
}
"""

CYRILLIC = r"""{\rtf1\ansi\ansicpg1252\deff0\nouicompat{\fonttbl{\f0\fnil\fcharset204 Calibri;}{\f1\fnil\fcharset0 Calibri;}{\f2\fnil\fcharset238 Calibri;}}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang1049\'cf\'f0\'e8\'e2\'e5\'f2\f1\lang1033  world \f2\'8e\'e1\'e8ek\par
}
"""

for name, text in (("rtf_word.rtf", WORD), ("rtf_cyrillic.rtf", CYRILLIC)):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("ascii"))
