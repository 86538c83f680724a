#!/usr/bin/env python3
"""Writes the saved e-mail message used by the extract tests and as a fuzzing seed.

mail_nested.eml is laid out as mail programs write a forwarded message with alternatives: encoded
words in its headers, a multipart/alternative with a quoted-printable Windows-1251 text part and a
base64 UTF-8 HTML part with a style sheet, a picture attachment, and a forwarded message in
ISO 8859-2. Run from anywhere; output goes to tests/extract/fixtures/.
"""
import base64
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "extract", "fixtures")

html = ("<html><head><style>p{color:red}</style></head><body><p>Hello <b>HTML</b> part</p>"
        "<script>var hidden=1;</script></body></html>")
lines = [
    b"From: =?UTF-8?B?" + base64.b64encode("J\u00fcrgen".encode()) + b"?= <j@example.com>",
    b"To: Ann <ann@example.com>",
    b"Subject: =?ISO-8859-1?Q?Caf=E9_order?=",
    b" =?UTF-8?Q?_=E2=82=AC5?=",
    b"Date: Mon, 1 Jan 2024 10:00:00 +0000",
    b"MIME-Version: 1.0",
    b'Content-Type: multipart/mixed; boundary="outer"',
    b"",
    b"This is a multi-part message in MIME format.",
    b"--outer",
    b"Content-Type: multipart/alternative; boundary=inner",
    b"",
    b"--inner",
    b"Content-Type: text/plain; charset=windows-1251",
    b"Content-Transfer-Encoding: quoted-printable",
    b"",
    b"=CF=F0=E8=E2=E5=F2 soft=",
    b" break",
    b"--inner",
    b'Content-Type: text/html; charset="utf-8"',
    b"Content-Transfer-Encoding: base64",
    b"",
    base64.b64encode(html.encode())[:60],
    base64.b64encode(html.encode())[60:],
    b"--inner--",
    b"--outer",
    b'Content-Type: image/png; name="a.png"',
    b"Content-Transfer-Encoding: base64",
    b"",
    b"iVBORw0KGgo=",
    b"--outer",
    b"Content-Type: message/rfc822",
    b"",
    b"From: Bob <bob@example.com>",
    b"Subject: Forwarded note",
    b"Content-Type: text/plain; charset=iso-8859-2",
    b"",
    "\u0141\u00f3d\u017a".encode("iso8859_2"),
    b"--outer--",
    b"",
]
with open(os.path.join(OUT, "mail_nested.eml"), "wb") as f:
    f.write(b"\r\n".join(lines))
