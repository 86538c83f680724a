#!/usr/bin/env python3
"""Writes the Excel 97-2003 workbooks, the PowerPoint 97-2003 presentation and the Outlook items
used by the extract tests and as fuzzing seeds. Python's standard library only: the compound file
around them comes from the small writer below (version 3, 512-byte sectors, streams under 4096
bytes in the mini stream, each storage's entries chained in the directory's name order).

- xls_book.xls: BIFF8 with two sheets named in the globals, a shared-string table split across
  CONTINUE records (one string's characters run on in the next record, which switches them from
  8 to 16 bits wide), a rich string, LABELSST, LABEL, NUMBER, RK, MULRK and a formula whose cached
  text comes in a STRING record; the second sheet's record position is what names it.
- xls_biff5.xls: an Excel 5 "Book" stream whose sheet name and label are Windows-1251 bytes.
- xls_encrypted.xls: a workbook with a FILEPASS record.
- ppt_slides.ppt: two slides listed in the opposite order of their place in the stream, an older
  copy of a slide left behind by an earlier save, placeholder text in the slide list, a text box
  in each slide's drawing, speaker notes, and a master whose prompt text is not the document's.
- msg_item.msg: subject, sender, two recipients (one name in Windows-1251 bytes), a plain body,
  an attached file and an attached message.
- msg_rtf_body.msg: a message whose only body is compressed RTF (LZFu).

Run from anywhere; output goes to tests/extract/fixtures/.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "extract", "fixtures")

END, FREE, FATSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD


def compound_file(tree):
    """tree: {name: bytes (a stream) or dict (a storage)} -> the bytes of a compound file."""
    entries = [["Root Entry", 5, None, FREE, FREE, FREE]]  # name, type, data, left, right, child

    def add(storage_index, items):
        names = sorted(items, key=lambda n: (len(n), n.upper()))
        ids = []
        for n in names:
            v = items[n]
            entries.append([n, 1 if isinstance(v, dict) else 2, None if isinstance(v, dict) else v, FREE, FREE, FREE])
            ids.append(len(entries) - 1)
        for a, b in zip(ids, ids[1:]):
            entries[a][4] = b
        if ids:
            entries[storage_index][5] = ids[0]
        for n, i in zip(names, ids):
            if isinstance(items[n], dict):
                add(i, items[n])

    add(0, tree)
    sectors, fat = [], []

    def alloc(data):
        if not data:
            return END
        first = len(sectors)
        for off in range(0, len(data), 512):
            sectors.append(data[off:off + 512].ljust(512, b"\0"))
            fat.append(len(sectors) if off + 512 < len(data) else END)
        return first

    mini, minifat, starts = b"", [], {}
    for i, e in enumerate(entries):
        data = e[2]
        if data is None or not data:
            starts[i] = END if e[1] != 1 else 0
        elif len(data) >= 4096:
            starts[i] = alloc(data)
        else:
            starts[i] = len(mini) // 64
            for off in range(0, len(data), 64):
                mini += data[off:off + 64].ljust(64, b"\0")
                minifat.append(len(mini) // 64 if off + 64 < len(data) else END)
    root_start = alloc(mini)
    mf = b"".join(struct.pack("<I", v) for v in minifat)
    mf = mf.ljust((len(mf) + 511) // 512 * 512, b"\xff")
    minifat_start = alloc(mf)
    dirbytes = b""
    for i, (name, typ, data, left, right, child) in enumerate(entries):
        raw = name.encode("utf-16-le")[:62]
        size = len(mini) if i == 0 else (len(data) if data else 0)
        start = root_start if i == 0 else starts[i]
        dirbytes += (raw.ljust(64, b"\0") + struct.pack("<HBB3I", len(raw) + 2, typ, 1, left, right, child) +
                     b"\0" * 36 + struct.pack("<IQ", start, size))
    dirbytes = dirbytes.ljust((len(dirbytes) + 511) // 512 * 512, b"\0")
    dir_start = alloc(dirbytes)
    nfat = 1
    while len(sectors) + nfat > nfat * 128:
        nfat += 1
    fat_first = len(sectors)
    fat += [FATSECT] * nfat
    fat += [FREE] * (nfat * 128 - len(fat))
    fatbytes = b"".join(struct.pack("<I", v) for v in fat)
    header = (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16 +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6 +
              struct.pack("<IIIIIIIII", 0, nfat, dir_start, 0, 4096, minifat_start, len(mf) // 512, END, 0))
    header += b"".join(struct.pack("<I", fat_first + i if i < nfat else FREE) for i in range(109))
    assert len(header) == 512
    return header + b"".join(sectors) + fatbytes


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


# --- Excel --------------------------------------------------------------------------------------

def rec(rtype, data):
    return struct.pack("<HH", rtype, len(data)) + data


def bof(dt, version=0x0600):
    return rec(0x0809, struct.pack("<HHHHII", version, dt, 0x0DBB, 0x07CC, 0, 0x206))


EOF_REC = rec(0x000A, b"")


def xlstr8(text, cch_bytes=2):
    """An XLUnicodeString: its characters 8 bits wide when they all fit, else 16."""
    wide = any(ord(c) > 255 for c in text)
    body = text.encode("utf-16-le") if wide else text.encode("latin-1")
    return struct.pack("<B" if cch_bytes == 1 else "<H", len(text)) + bytes([1 if wide else 0]) + body


def workbook_biff8():
    long_head, long_tail = "Harvest in the north ", "\u0394\u03b5\u03bb\u03c4\u03af\u03bf report"
    # The SST record ends inside this string's characters: the CONTINUE starts with a flags byte
    # that makes the rest 16 bits wide.
    sst_head = struct.pack("<II", 5, 4)
    sst_head += xlstr8("Item")
    # A rich string: two formatting runs after the characters.
    sst_head += struct.pack("<HBH", 6, 0x08, 2) + b"Apples" + struct.pack("<HHHH", 0, 1, 3, 0)
    sst_head += xlstr8("Pears")
    sst_head += struct.pack("<HB", len(long_head + long_tail), 0) + long_head.encode("latin-1")
    sst_cont = bytes([1]) + long_tail.encode("utf-16-le")

    def sheet_name(pos, name):
        return rec(0x0085, struct.pack("<IBB", pos, 0, 0) + xlstr8(name, 1))

    def number(r, c, v):
        return rec(0x0203, struct.pack("<HHHd", r, c, 15, v))

    def rk(r, c, value):
        return rec(0x027E, struct.pack("<HHHI", r, c, 15, value))

    sheet1 = (bof(0x10) +
              rec(0x00FD, struct.pack("<HHHI", 0, 0, 15, 0)) +
              rec(0x0204, struct.pack("<HHH", 0, 1, 15) + xlstr8("Cost")) +
              rec(0x00FD, struct.pack("<HHHI", 1, 0, 15, 1)) +
              number(1, 1, 1.5) +
              rk(1, 2, (3 << 2) | 2) +                 # integer 3
              rk(1, 3, (1234 << 2) | 3) +              # 1234 / 100
              rec(0x00BD, struct.pack("<HHHIHIH", 2, 1, 15, (7 << 2) | 2, 15, (8 << 2) | 2, 2)) +
              rec(0x0006, struct.pack("<HHH", 2, 3, 15) + bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF]) +
                  struct.pack("<HI", 0, 0) + b"\0\0") +
              rec(0x0207, xlstr8("cached text")) +
              rec(0x00FD, struct.pack("<HHHI", 2, 0, 15, 2)) +   # written after its row's other cells
              EOF_REC)
    sheet2 = bof(0x10) + rec(0x00FD, struct.pack("<HHHI", 0, 0, 15, 3)) + EOF_REC
    globals_len = lambda p1, p2: len(
        bof(5) + rec(0x0042, struct.pack("<H", 1200)) + sheet_name(p1, "Budget") + sheet_name(p2, "Notes") +
        rec(0x00FC, sst_head) + rec(0x003C, sst_cont) + EOF_REC)
    g = globals_len(0, 0)
    # The names are given in the opposite order of the sheets; their positions decide.
    glob = (bof(5) + rec(0x0042, struct.pack("<H", 1200)) + sheet_name(g + len(sheet1), "Notes") +
            sheet_name(g, "Budget") + rec(0x00FC, sst_head) + rec(0x003C, sst_cont) + EOF_REC)
    assert len(glob) == g
    return glob + sheet1 + sheet2


def workbook_biff5():
    name = "\u041b\u0438\u0441\u04421".encode("cp1251")
    label = "\u041f\u0440\u0438\u0432\u0435\u0442 world".encode("cp1251")

    def glob(pos):
        return (bof(5, 0x0500) + rec(0x0042, struct.pack("<H", 1251)) +
                rec(0x0085, struct.pack("<IBBB", pos, 0, 0, len(name)) + name) + EOF_REC)

    sheet = (bof(0x10, 0x0500) + rec(0x0204, struct.pack("<HHHH", 0, 0, 15, len(label)) + label) +
             rec(0x0203, struct.pack("<HHHd", 0, 1, 15, 42.0)) + EOF_REC)
    return glob(len(glob(0))) + sheet


def workbook_encrypted():
    filepass = rec(0x002F, struct.pack("<HHH", 1, 1, 1) + b"\x11" * 48)
    return bof(5) + filepass + rec(0x0085, b"\x99" * 12) + EOF_REC + bof(0x10) + EOF_REC


# --- PowerPoint ---------------------------------------------------------------------------------

def prec(rtype, data, instance=0, container=False):
    return struct.pack("<HHI", (instance << 4) | (0xF if container else 0), rtype, len(data)) + data


def chars(text):
    return prec(0x0FA0, text.encode("utf-16-le"))


def text_bytes(text):
    return prec(0x0FA8, text.encode("latin-1"))


def drawing(*atoms):
    # PPDrawing > OfficeArt drawing > shape group > shape > client text box > text atoms.
    box = prec(0xF00D, b"".join(atoms), container=True)
    shape = prec(0xF004, prec(0xF00A, b"\0" * 8) + box, container=True)
    group = prec(0xF003, shape, container=True)
    return prec(0x040C, prec(0xF002, group, container=True), container=True)


def slide(notes_id, *atoms):
    atom = prec(0x03EF, struct.pack("<I8sIIHH", 0, b"\0" * 8, 0x80000000, notes_id, 0, 0))
    return prec(0x03EE, atom + drawing(*atoms), container=True)


def presentation():
    stream = b""
    offsets = {}

    def put(pid, data):
        nonlocal stream
        offsets.setdefault(pid, []).append(len(stream))
        stream += data

    def persist_dir(ids):
        body = b""
        for pid in ids:
            body += struct.pack("<I", pid | (1 << 20)) + struct.pack("<I", offsets[pid][-1])
        return prec(0x1772, body)

    def user_edit(last, pdir, doc):
        return prec(0x0FF5, struct.pack("<IHBBIIIIHH", 0x100, 0, 0, 3, last, pdir, doc, 6, 1, 0))

    # First save: slide 2 with text the user later replaced.
    put(2, slide(0, chars("stale words")))
    old_dir = len(stream)
    stream += persist_dir([2])
    old_edit = len(stream)
    stream += user_edit(0, old_dir, 1)
    # Second save: everything current.
    put(2, slide(0, chars("box on two")))
    put(3, slide(0x100, text_bytes("Shape text")))
    put(4, prec(0x03F0, drawing(chars("Speaker notes here")), container=True))
    put(5, prec(0x03F8, drawing(chars("Click to edit Master title style")), container=True))

    def spa(pid, slide_id):
        return prec(0x03F3, struct.pack("<IIiII", pid, 0, 0, slide_id, 0))

    header = prec(0x0F9F, struct.pack("<I", 0))
    slides = prec(0x0FF0, spa(3, 0x101) + header + chars("Quarterly results") + header +
                  text_bytes("Revenue grew\rCosts fell") + spa(2, 0x102) + header + chars("Second slide title"),
                  instance=0, container=True)
    notes = prec(0x0FF0, spa(4, 0x100), instance=2, container=True)
    put(1, prec(0x03E8, prec(0x03E9, b"\0" * 40) + slides + notes, container=True))
    new_dir = len(stream)
    stream += persist_dir([1, 2, 3, 4, 5])
    new_edit = len(stream)
    stream += user_edit(old_edit, new_dir, 1)
    user = prec(0x0FF6, struct.pack("<IIIHHBBH", 20, 0xE391C05F, new_edit, 0, 0, 3, 0, 0) + b"kw")
    return compound_file({"Current User": user, "PowerPoint Document": stream})


# --- Outlook ------------------------------------------------------------------------------------

def unicode_prop(pid, text):
    return ("__substg1.0_%04X001F" % pid, text.encode("utf-16-le"))


def props_stream(header_size, fixed):
    body = b"\0" * header_size
    for tag, value in fixed:
        body += struct.pack("<IIQ", tag, 6, value)
    return body


RTF_DICT = (b"{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
            b"\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
            b"\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx")
assert len(RTF_DICT) == 207


def lzfu(raw):
    """Compressed RTF: greedy longest matches against the 4096-byte dictionary."""
    d = bytearray(4096)
    d[:207] = RTF_DICT
    w, pos, out, run, flags, n = 207, 0, b"", b"", 0, 0

    def flush():
        nonlocal out, run, flags, n
        out += bytes([flags]) + run
        run, flags, n = b"", 0, 0

    def push(c):
        nonlocal w
        d[w] = c
        w = (w + 1) & 0xFFF

    while pos < len(raw):
        best_len, best_off = 0, 0
        for off in range(4096):
            if off == w:
                continue
            k = 0
            # A match may run into the bytes it writes, as the reader copies one byte at a time.
            while k < 17 and pos + k < len(raw) and (d[(off + k) & 0xFFF] if ((off + k - w) & 0xFFF) >= k else raw[pos + ((off + k - w) & 0xFFF)]) == raw[pos + k]:
                k += 1
            if k > best_len:
                best_len, best_off = k, off
        if best_len >= 2:
            flags |= 1 << n
            run += struct.pack(">H", (best_off << 4) | (best_len - 2))
            for k in range(best_len):
                push(raw[pos + k])
            pos += best_len
        else:
            run += raw[pos:pos + 1]
            push(raw[pos])
            pos += 1
        n += 1
        if n == 8:
            flush()
    flags |= 1 << n
    run += struct.pack(">H", w << 4)
    flush()
    return struct.pack("<III", len(out) + 12, len(raw), 0x75465A4C) + b"\0\0\0\0" + out


def messages():
    cp1251 = (0x3FFD0003, 1251)
    recip0 = dict([unicode_prop(0x3001, "Bob Stone"), unicode_prop(0x39FE, "bob@example.com"),
                   ("__properties_version1.0", props_stream(8, []))])
    recip1 = {"__substg1.0_3001001E": "\u0418\u0432\u0430\u043d".encode("cp1251"),
              "__substg1.0_3003001E": b"ivan@example.com", "__properties_version1.0": props_stream(8, [])}
    attach0 = dict([unicode_prop(0x3707, "report.pdf"), unicode_prop(0x3704, "REPORT~1.PDF"),
                    ("__substg1.0_37010102", b"%PDF-1.4 not searched"),
                    ("__properties_version1.0", props_stream(8, []))])
    inner = dict([unicode_prop(0x0037, "Inner subject"), ("__substg1.0_1000001E", b"Forwarded body text"),
                  ("__properties_version1.0", props_stream(24, []))])
    attach1 = dict([unicode_prop(0x3001, "Forwarded note"), ("__substg1.0_3701000D", inner),
                    ("__properties_version1.0", props_stream(8, []))])
    item = dict([unicode_prop(0x0037, "Quarterly report"), unicode_prop(0x0C1A, "Ann Lee"),
                 unicode_prop(0x5D01, "ann@example.com"), unicode_prop(0x0C1F, "/O=EXCHANGE/CN=ANN"),
                 unicode_prop(0x0E04, "Bob Stone; Ivan"),
                 unicode_prop(0x1000, "Please find the figures attached.\r\nRegards"),
                 ("__properties_version1.0", props_stream(32, [cp1251])),
                 ("__recip_version1.0_#00000000", recip0), ("__recip_version1.0_#00000001", recip1),
                 ("__attach_version1.0_#00000000", attach0), ("__attach_version1.0_#00000001", attach1),
                 ("__nameid_version1.0", {"__substg1.0_00020102": b""})])
    rtf = (b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Minutes of the meeting\\par "
           b"{\\b Budget} approved \\'e9t\\'e9\\par Minutes of the meeting again\\par}")
    rtf_item = dict([unicode_prop(0x0037, "Meeting minutes"), ("__substg1.0_10090102", lzfu(rtf)),
                     ("__properties_version1.0", props_stream(32, []))])
    return compound_file(item), compound_file(rtf_item)


if __name__ == "__main__":
    write("xls_book.xls", compound_file({"Workbook": workbook_biff8()}))
    write("xls_biff5.xls", compound_file({"Book": workbook_biff5()}))
    write("xls_encrypted.xls", compound_file({"Workbook": workbook_encrypted()}))
    write("ppt_slides.ppt", presentation())
    plain, rtf_only = messages()
    write("msg_item.msg", plain)
    write("msg_rtf_body.msg", rtf_only)
