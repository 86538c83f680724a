#!/usr/bin/env python3
"""Writes the small RAR 4 and RAR 5 archives used by the extract tests.

No RAR creator is available to the project, so the archives are assembled block by block from
the published layouts of both generations. Only the headers matter to the reader; the "packed"
data areas hold plain bytes. Run from anywhere; output goes to tests/extract/fixtures/.
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "extract", "fixtures")

RAR4_SIG = b"Rar!\x1a\x07\x00"
RAR5_SIG = b"Rar!\x1a\x07\x01\x00"


# --- RAR 4 ---------------------------------------------------------------------------------------

def rar4_block(htype, flags, body, add_size=None):
    """A block: CRC16, type, flags, size, [ADD_SIZE], body. CRC is the low half of CRC32 from type on."""
    size = 7 + (4 if add_size is not None else 0) + len(body)
    rest = struct.pack("<BHH", htype, flags, size)
    if add_size is not None:
        rest += struct.pack("<I", add_size)
    rest += body
    return struct.pack("<H", zlib.crc32(rest) & 0xFFFF) + rest


def rar4_main(flags=0):
    return rar4_block(0x73, flags, struct.pack("<HI", 0, 0))


def rar4_unicode_name(text):
    """The Unicode name field: plain name, zero, then every character in 16-bit form."""
    plain = text.encode("ascii", "replace")
    units = text.encode("utf-16-le")
    enc = bytearray([0])  # high byte, unused by the 16-bit form
    chars = [units[i:i + 2] for i in range(0, len(units), 2)]
    for g in range(0, len(chars), 4):
        group = chars[g:g + 4]
        flags = 0
        for k in range(len(group)):
            flags |= 2 << (6 - 2 * k)
        enc.append(flags)
        for c in group:
            enc += c
    return plain + b"\x00" + bytes(enc)


def rar4_file(name, data=b"", attr=0x20, flags=0x8000, host_os=2, raw_name=None, large=False,
              pack_size=None, htype=0x74):
    name_bytes = raw_name if raw_name is not None else name.encode("latin-1")
    packed = len(data) if pack_size is None else pack_size
    if large:
        flags |= 0x100
    body = struct.pack("<IBIIBBHI", len(data), host_os, zlib.crc32(data), 0x5A8E3100, 29, 0x30,
                       len(name_bytes), attr)
    if large:
        body += struct.pack("<II", packed >> 32, 0)
    body += name_bytes
    return rar4_block(htype, flags, body, add_size=packed & 0xFFFFFFFF) + data


def rar4_end():
    return rar4_block(0x7B, 0x4000, b"")


def rar4_comment_block(text):
    """Old-style comment block with the long-data flag: its data follows the header."""
    return rar4_block(0x75, 0x8000, struct.pack("<HBBH", len(text), 29, 0x30, 0), add_size=len(text)) + text


# --- RAR 5 ---------------------------------------------------------------------------------------

def vint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def rar5_block(htype, fields, extra=b"", data=None, hflags=0):
    if extra:
        hflags |= 0x01
    if data is not None:
        hflags |= 0x02
    body = vint(htype) + vint(hflags)
    if extra:
        body += vint(len(extra))
    if data is not None:
        body += vint(len(data))
    body += fields + extra
    head = vint(len(body)) + body
    return struct.pack("<I", zlib.crc32(head)) + head + (data or b"")


def rar5_main():
    return rar5_block(1, vint(0))


def rar5_file(name, data=b"", folder=False, with_time=True, with_crc=True, extra=b"", attr=0x20,
              htype=2):
    fflags = (0x01 if folder else 0) | (0x02 if with_time else 0) | (0x04 if with_crc else 0)
    name_bytes = name.encode("utf-8")
    fields = vint(fflags) + vint(len(data)) + vint(attr)
    if with_time:
        fields += struct.pack("<I", 0x5A8E3100)
    if with_crc:
        fields += struct.pack("<I", zlib.crc32(data))
    fields += vint(0) + vint(0) + vint(len(name_bytes)) + name_bytes  # stored, version 0, Windows host
    return rar5_block(htype, fields, extra=extra, data=b"" if folder else data)


def rar5_end():
    return rar5_block(5, vint(0))


def write(name, content):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(content)


def main():
    os.makedirs(OUT, exist_ok=True)

    first4 = RAR4_SIG + rar4_main() + rar4_file("docs\\readme.txt", b"hello readme")
    basic4 = (first4
              + rar4_file("docs", attr=0x10, flags=0x80E0)
              + rar4_file("notes.txt", b"some notes")
              + rar4_end())
    write("rar4_basic.rar", basic4)

    write("rar4_comment.rar", RAR4_SIG + rar4_main()
          + rar4_comment_block(b"an archive comment that must be jumped over")
          + rar4_file("CMT", b"service data", htype=0x7A)
          + rar4_file("after_comment.txt", b"x")
          + rar4_end())

    write("rar4_unicode.rar", RAR4_SIG + rar4_main()
          + rar4_file("docs\\\u0141\u00d3D\u0179.txt", b"u",
                      raw_name=rar4_unicode_name("docs\\\u0141\u00d3D\u0179.txt"), flags=0x8200)
          + rar4_file("utf8 \u00e9t\u00e9.txt", b"v", raw_name="utf8 \u00e9t\u00e9.txt".encode("utf-8"),
                      flags=0x8200)
          + rar4_end())

    write("rar4_hosts.rar", RAR4_SIG + rar4_main()
          + rar4_file("unixdir", attr=0x41ED, host_os=3)
          + rar4_file("unixfile.txt", b"f", attr=0x81A4, host_os=3)
          + rar4_file("windir", attr=0x30, host_os=2)
          + rar4_file("big.bin", b"0123456789", large=True)
          + rar4_file("last.txt", b"l")
          + rar4_end())

    # cut inside the second block's header: the first name survives
    write("rar4_truncated.rar", basic4[:len(first4) + 10])
    write("rar4_hugepack.rar", RAR4_SIG + rar4_main()
          + rar4_file("first.txt", b"", pack_size=0xFFFFFFF0)
          + rar4_file("never.txt", b"n"))

    basic5 = (RAR5_SIG + rar5_main()
              + rar5_file("docs/\u0141\u00d3D\u0179.txt", b"polish name")
              + rar5_file("docs", folder=True, attr=0x10)
              + rar5_file("plain.txt", b"no time, no crc", with_time=False, with_crc=False)
              + rar5_file("extra.txt", b"with extra area", extra=vint(3) + vint(7) + b"\x00\x00")
              + rar5_file("CMT", b"archive comment", htype=3)
              + rar5_end())
    write("rar5_basic.rar", basic5)
    write("rar5_truncated.rar", basic5[:len(basic5) // 2])

    # a header whose type field runs on for eleven bytes cannot fit in 64 bits
    body = b"\xff" * 10 + b"\x01"
    write("rar5_malformed_vint.rar", RAR5_SIG + rar5_main()
          + rar5_file("before.txt", b"b")
          + struct.pack("<I", 0) + vint(len(body)) + body)

    write("rar5_no_main.rar", RAR5_SIG + rar5_file("orphan.txt", b"o") + rar5_end())
    write("not_a_rar.rar", b"PK\x03\x04 this is a zip file in disguise")


if __name__ == "__main__":
    main()
