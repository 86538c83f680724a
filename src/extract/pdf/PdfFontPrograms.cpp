// Compact font format: header, the name, top dictionary and string indexes, the charset and the
// encoding. TrueType: the table directory, the cmap table and the post table's glyph names. Every offset is
// checked against the data before it is read.
#include "extract/pdf/PdfFontPrograms.h"

#include <algorithm>

namespace kw::pdf {

namespace {

// Standard strings indexed directly by SID; any SID at or above CffStandardCount is looked up in
// the font's own String INDEX instead (see sidName in ReadCff).
constexpr const char* CffStandardStrings[] = {
#include "extract/pdf/PdfCffStrings.inc"
};
constexpr std::size_t CffStandardCount = std::size(CffStandardStrings);

// Glyph names used for post-table indexes below the size of this array; larger indexes are taken
// from the Pascal strings in the post table.
constexpr const char* MacGlyphNames[] = {
#include "extract/pdf/PdfMacGlyphNames.inc"
};

// A bounds-checked big-endian reader; reads past the end give zero and set Bad.
struct TReader {
    std::string_view D;
    // Sticky: once a read fails, Bad stays set until a caller clears it, so loops that test !Bad
    // stop after the first out-of-range read.
    bool Bad = false;
    std::uint32_t U(std::size_t off, int bytes) {
        // The check is written as a subtraction so off + bytes cannot overflow; e.g. D.size() 11,
        // off 10, bytes 2 gives 11 - 10 = 1 < 2 and fails.
        if (bytes < 1 || bytes > 4 || off > D.size() || D.size() - off < static_cast<std::size_t>(bytes)) {
            Bad = true;
            return 0;
        }
        std::uint32_t v = 0;
        // Big-endian: the bytes 0x01 0x02 read as 0x0102 = 258.
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | static_cast<unsigned char>(D[off + static_cast<std::size_t>(i)]);
        return v;
    }
};

// Four bytes of a table tag, or nothing past the end.
std::string_view Tag(std::string_view d, std::size_t off) {
    // substr clamps near the end, so a record cut short yields fewer than four bytes and can never
    // equal a tag.
    return off <= d.size() ? d.substr(off, 4) : std::string_view();
}

// One INDEX: where its items lie, and where the data after it starts.
struct TCffIndex {
    // Offsets are absolute positions in the data passed to the reader, not relative to the INDEX.
    std::vector<std::pair<std::size_t, std::size_t>> Items; // offset, length
    // Position just past the last item's data, which is where the next structure begins.
    std::size_t End = 0;
};

bool ReadIndex(TReader& r, std::size_t off, TCffIndex& idx, std::size_t maxItems = 65536) {
    const std::uint32_t count = r.U(off, 2);
    if (r.Bad) return false;
    // An empty INDEX is only its two-byte count, with no offSize or offset array.
    if (count == 0) {
        idx.End = off + 2;
        return true;
    }
    const int offSize = static_cast<int>(r.U(off + 2, 1));
    if (r.Bad || offSize < 1 || offSize > 4 || count > maxItems) return false;
    const std::size_t offs = off + 3;
    // Item offsets are 1-based and counted from the last byte of the offset array. With off 0,
    // count 2 and offSize 1: offs 3, base 3 + 3 - 1 = 5. Offsets 1, 4, 6 give items (6,3) and
    // (9,2), and End is 11.
    const std::size_t base =
        offs + static_cast<std::size_t>(count + 1) * static_cast<std::size_t>(offSize) - 1;
    std::uint32_t prev = r.U(offs, offSize);
    for (std::uint32_t i = 1; i <= count; ++i) {
        std::uint32_t cur = r.U(offs + i * static_cast<std::size_t>(offSize), offSize);
        // Offsets must not decrease and must stay inside the data; otherwise the whole INDEX is
        // rejected.
        if (r.Bad || cur < prev || base + cur > r.D.size()) return false;
        idx.Items.emplace_back(base + prev, cur - prev);
        prev = cur;
    }
    idx.End = base + prev;
    return true;
}

// The operands of the operators of a DICT that this reader needs.
struct TTopDict {
    // CharStrings starts at -1, so a DICT without that operator fails ValidOffset and ReadCff
    // rejects the font. Charset and Encoding start at 0, the predefined choice.
    double Charset = 0, Encoding = 0, CharStrings = -1;
    bool Ros = false;
};

// Operands pile up until an operator byte (0-21, with 12 as a two-byte escape) consumes them. Only
// the last operand of operators 15, 16 and 17 is kept, and 12 30 only marks the font CID-keyed.
void ReadDict(std::string_view d, TTopDict& t) {
    std::vector<double> ops;
    std::size_t i = 0;
    while (i < d.size()) {
        const auto b0 = static_cast<unsigned char>(d[i]);
        if (b0 <= 21) {
            int op = b0;
            ++i;
            if (b0 == 12) {
                if (i >= d.size()) return;
                op = 1200 + static_cast<unsigned char>(d[i++]);
            }
            // A missing operand reads as 0.
            const double last = ops.empty() ? 0 : ops.back();
            if (op == 15) t.Charset = last;
            if (op == 16) t.Encoding = last;
            if (op == 17) t.CharStrings = last;
            if (op == 1230) t.Ros = true;
            ops.clear();
        } else if (b0 == 28) {
            if (i + 3 > d.size()) return;
            // Operand 28 is a two-byte signed integer: 28 FF 38 pushes -200.
            ops.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(d[i + 1]) << 8 |
                                                    static_cast<unsigned char>(d[i + 2])));
            i += 3;
        } else if (b0 == 29) {
            if (i + 5 > d.size()) return;
            std::uint32_t v = 0;
            for (int k = 1; k <= 4; ++k)
                v = v << 8 | static_cast<unsigned char>(d[i + static_cast<std::size_t>(k)]);
            ops.push_back(static_cast<std::int32_t>(v));
            i += 5;
        } else if (b0 == 30) {
            // A real number: nibbles up to the end marker. Only integers matter here.
            ++i;
            // Skips the nibbles of a real number up to the byte that holds an 0xF nibble; 136 then
            // steps past that byte. A 0 is pushed so the operand count stays right.
            while (i < d.size() && (static_cast<unsigned char>(d[i]) & 0x0F) != 0x0F &&
                   (static_cast<unsigned char>(d[i]) >> 4) != 0x0F)
                ++i;
            ++i;
            ops.push_back(0);
        } else if (b0 >= 32 && b0 <= 246) {
            // One-byte integers: 139 encodes 0, 32 encodes -107.
            ops.push_back(static_cast<int>(b0) - 139);
            ++i;
        } else if (b0 >= 247 && b0 <= 254) {
            if (i + 2 > d.size()) return;
            const int b1 = static_cast<unsigned char>(d[i + 1]);
            // 247 00 gives 108, and 251 00 gives -108.
            ops.push_back(b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108);
            i += 2;
        } else
            ++i; // reserved
        // Keeps at most the latest 48 operands, dropping the oldest.
        if (ops.size() > 48) ops.erase(ops.begin());
    }
}

bool ValidOffset(double v, std::size_t size) {
    // Zero fails this test, so a predefined Charset or Encoding of 0 is never read as an offset.
    return v > 0 && v < static_cast<double>(size);
}

} // namespace

bool ReadCff(std::string_view Data, TCffInfo& Info) {
    Info = TCffInfo{};
    // -1 marks a code with no glyph in the built-in encoding.
    Info.CodeGlyph.fill(-1);
    if (Data.substr(0, 4) == "OTTO") {
        // An OpenType wrapper: the compact font is its "CFF " table.
        TReader o{Data};
        const std::uint32_t numTables = o.U(4, 2);
        std::string_view inner;
        // Up to 256 directory records, 16 bytes each from byte 12, with the offset at +8 and the
        // length at +12. If several records are tagged "CFF ", the last valid one is used.
        for (std::uint32_t i = 0; i < numTables && i < 256 && !o.Bad; ++i) {
            const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
            const std::uint32_t off = o.U(rec + 8, 4), len = o.U(rec + 12, 4);
            if (Tag(Data, rec) == "CFF " && off <= Data.size() && len <= Data.size() - off)
                inner = Data.substr(off, len);
        }
        if (inner.empty()) return false;
        Data = inner;
    }
    TReader r{Data};
    const std::uint32_t major = r.U(0, 1), hdrSize = r.U(2, 1);
    // Only major version 1 is read. hdrSize (byte 2) says where the Name INDEX begins.
    if (r.Bad || major != 1 || hdrSize < 4) return false;
    TCffIndex names, top, strings;
    // The Name, Top DICT and String INDEXes follow each other in order, each starting at the
    // previous End.
    if (!ReadIndex(r, hdrSize, names) || !ReadIndex(r, names.End, top) || top.Items.empty() ||
        !ReadIndex(r, top.End, strings))
        return false;
    TTopDict t;
    // Only the first Top DICT is parsed, so only the first font of a set is described.
    ReadDict(Data.substr(top.Items[0].first, top.Items[0].second), t);
    if (!ValidOffset(t.CharStrings, Data.size())) return false;
    TCffIndex chars;
    if (!ReadIndex(r, static_cast<std::size_t>(t.CharStrings), chars)) return false;
    // The number of CharStrings items sets the glyph count used for every table below.
    const std::size_t nGlyphs = chars.Items.size();
    Info.CidKeyed = t.Ros;

    auto sidName = [&](std::uint32_t sid) -> std::string {
        if (sid < CffStandardCount) return CffStandardStrings[sid];
        const std::size_t k = sid - CffStandardCount;
        if (k >= strings.Items.size()) return {};
        return std::string(Data.substr(strings.Items[k].first, strings.Items[k].second));
    };

    // The charset: a SID (or a CID) for every glyph but the first.
    std::vector<std::uint32_t> sids(nGlyphs, 0);
    // Charset values 0-2 are predefined. Only 0 (without ROS) is expanded below; 1 and 2 leave
    // every SID at 0.
    if (ValidOffset(t.Charset, Data.size()) && t.Charset > 2) {
        auto off = static_cast<std::size_t>(t.Charset);
        // off++ steps past the format byte. Glyph 0 is never listed, so g starts at 1.
        const std::uint32_t format = r.U(off++, 1);
        std::size_t g = 1;
        if (format == 0) {
            for (; g < nGlyphs && !r.Bad; ++g, off += 2)
                sids[g] = r.U(off, 2);
        } else if (format == 1 || format == 2) {
            const int nLeftSize = format == 1 ? 1 : 2;
            while (g < nGlyphs && !r.Bad) {
                const std::uint32_t first = r.U(off, 2), nLeft = r.U(off + 2, nLeftSize);
                off += 2 + static_cast<std::size_t>(nLeftSize);
                // Each range covers nLeft + 1 glyphs: first 100 with nLeft 2 gives three glyphs
                // SIDs 100, 101 and 102.
                for (std::uint32_t k = 0; k <= nLeft && g < nGlyphs; ++k, ++g)
                    sids[g] = first + k;
            }
        }
    } else if (t.Charset == 0 && !t.Ros) {
        // Identity mapping, capped at 229 glyphs.
        for (std::size_t g = 0; g < nGlyphs && g < 229; ++g)
            sids[g] = static_cast<std::uint32_t>(g); // ISOAdobe: the standard strings in order
    }
    if (Info.CidKeyed) {
        Info.GlyphCids.resize(nGlyphs);
        for (std::size_t g = 0; g < nGlyphs; ++g)
            Info.GlyphCids[g] = static_cast<std::uint16_t>(sids[g]);
        return true;
    }
    Info.GlyphNames.resize(nGlyphs);
    for (std::size_t g = 0; g < nGlyphs; ++g)
        Info.GlyphNames[g] = sidName(sids[g]);

    // The built-in encoding, when the font has its own.
    if (ValidOffset(t.Encoding, Data.size()) && t.Encoding > 1) {
        // Encoding values 0 and 1 are predefined, so StandardEncoding stays true for them.
        Info.StandardEncoding = false;
        auto off = static_cast<std::size_t>(t.Encoding);
        const std::uint32_t format = r.U(off++, 1);
        // The low seven bits give the format; the high bit says supplements follow the table.
        if ((format & 0x7F) == 0) {
            const std::uint32_t n = r.U(off++, 1);
            // In format 0 the k-th code listed maps to glyph k + 1; the check stops at the last
            // glyph.
            for (std::uint32_t k = 0; k < n && k + 1 < nGlyphs && !r.Bad; ++k)
                Info.CodeGlyph[r.U(off + k, 1) & 0xFF] = static_cast<int>(k + 1);
            // Moves past the code list so the supplements, if any, are read from the right place.
            off += n;
        } else if ((format & 0x7F) == 1) {
            const std::uint32_t n = r.U(off++, 1);
            std::size_t g = 1;
            for (std::uint32_t k = 0; k < n && !r.Bad; ++k, off += 2) {
                const std::uint32_t first = r.U(off, 1), nLeft = r.U(off + 1, 1);
                // Each range assigns first … first + nLeft to consecutive glyphs, continuing the
                // glyph count across ranges.
                for (std::uint32_t c = first; c <= first + nLeft && c < 256 && g < nGlyphs; ++c, ++g)
                    Info.CodeGlyph[c] = static_cast<int>(g);
            }
        }
        if (format & 0x80) {
            // Supplements: further codes for glyphs named by SID.
            const std::uint32_t n = r.U(off++, 1);
            for (std::uint32_t k = 0; k < n && !r.Bad; ++k, off += 3) {
                const std::uint32_t code = r.U(off, 1), sid = r.U(off + 1, 2);
                // Linear search: the first glyph whose SID matches receives the code. Cost is up
                // to n times nGlyphs.
                for (std::size_t g = 0; g < nGlyphs; ++g)
                    if (sids[g] == sid) {
                        Info.CodeGlyph[code & 0xFF] = static_cast<int>(g);
                        break;
                    }
            }
        }
    }
    return true;
}

std::unordered_map<std::uint32_t, std::uint32_t> TrueTypeGlyphUnicodes(std::string_view Data) {
    std::unordered_map<std::uint32_t, std::uint32_t> out;
    TReader r{Data};
    const std::uint32_t numTables = r.U(4, 2);
    std::size_t cmap = 0;
    // Unlike TableOffset, this keeps the last "cmap" record rather than the first.
    for (std::uint32_t i = 0; i < numTables && i < 256 && !r.Bad; ++i) {
        const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
        if (Tag(Data, rec) == "cmap") cmap = r.U(rec + 8, 4);
    }
    if (!cmap || r.Bad) return out;
    const std::uint32_t nSub = r.U(cmap + 2, 2);
    std::size_t best = 0;
    int bestRank = 0;
    // Rank 2 for full-Unicode subtables, 1 for basic-plane ones. Because the test is strictly
    // greater, the first subtable of the best rank wins.
    for (std::uint32_t i = 0; i < nSub && i < 64 && !r.Bad; ++i) {
        const std::size_t rec = cmap + 4 + 8 * static_cast<std::size_t>(i);
        const std::uint32_t platform = r.U(rec, 2), encoding = r.U(rec + 2, 2), off = r.U(rec + 4, 4);
        // Full Unicode first, then the basic plane.
        int rank = (platform == 3 && encoding == 10) || (platform == 0 && encoding >= 4) ? 2
                   : (platform == 3 && encoding == 1) || platform == 0                   ? 1
                                                                                         : 0;
        if (rank > bestRank) {
            bestRank = rank;
            best = cmap + off;
        }
    }
    if (!bestRank) return out;
    auto add = [&out](std::uint32_t glyph, std::uint32_t code) {
        if (glyph && code && out.size() < 200000) out.emplace(glyph, code); // the first code a glyph has
    };
    const std::uint32_t format = r.U(best, 2);
    if (format == 4) {
        // segX2 is twice the segment count. Example: with 4, ends at best+14, starts at best+20
        // (after a two-byte pad), deltas at best+24, range offsets at best+28.
        const std::uint32_t segX2 = r.U(best + 6, 2);
        const std::size_t ends = best + 14, starts = ends + segX2 + 2, deltas = starts + segX2,
                          ranges = deltas + segX2;
        std::size_t work = 0; // overlapping hostile segments cost a bounded time
        for (std::uint32_t s = 0; s + 1 < segX2 && !r.Bad && work < (1u << 20); s += 2) {
            const std::uint32_t end = r.U(ends + s, 2), start = r.U(starts + s, 2),
                                delta = r.U(deltas + s, 2), rangeOff = r.U(ranges + s, 2);
            // 0xFFFF is the terminating code and is never mapped.
            for (std::uint32_t c = start; c <= end && c != 0xFFFF && !r.Bad && ++work < (1u << 20); ++c) {
                std::uint32_t g;
                if (rangeOff == 0)
                    g = (c + delta) & 0xFFFF;
                else {
                    // rangeOff is measured from this segment's own range-offset slot, then 2 bytes
                    // per code past start.
                    g = r.U(ranges + s + rangeOff + 2 * (c - start), 2);
                    if (r.Bad) {
                        // A glyph-array read past the end ends only this segment; clearing Bad
                        // lets later segments still be read.
                        r.Bad = false;
                        break;
                    }
                    if (g) g = (g + delta) & 0xFFFF;
                }
                add(g, c);
            }
        }
    } else if (format == 12) {
        const std::uint32_t nGroups = r.U(best + 12, 4);
        // Groups are 12 bytes from best+16: first code, last code, starting glyph. At most 100000
        // groups are read.
        for (std::uint32_t k = 0; k < nGroups && k < 100000 && !r.Bad; ++k) {
            const std::size_t gr = best + 16 + 12 * static_cast<std::size_t>(k);
            const std::uint32_t first = r.U(gr, 4), last = r.U(gr + 4, 4), glyph = r.U(gr + 8, 4);
            // A reversed or over-wide group stops the scan.
            if (last < first || last - first > 0x10FFFF) break;
            for (std::uint32_t c = first; c <= last && out.size() < 200000; ++c)
                add(glyph + (c - first), c);
        }
    }
    return out;
}

namespace {

// Offset of a TrueType table, or 0.
std::size_t TableOffset(TReader& r, std::string_view tag) {
    // Returns the first record with the tag. An offset of 0 doubles as "absent".
    const std::uint32_t numTables = r.U(4, 2);
    for (std::uint32_t i = 0; i < numTables && i < 256 && !r.Bad; ++i) {
        const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
        if (Tag(r.D, rec) == tag) return r.U(rec + 8, 4);
    }
    return 0;
}

// Glyph of each code 0-255 from one cmap subtable (formats 0, 4 and 6); Base is added to the
// code first (0xF000 for the symbol subtables, whose codes sit in the private use area).
void SubtableGlyphs(TReader& r, std::size_t sub, std::uint32_t base, std::array<int, 256>& out) {
    const std::uint32_t format = r.U(sub, 2);
    if (format == 0) {
        // Format 0 is a 256-byte glyph array at +6. Only slots still at -1 are filled, so an
        // earlier subtable or pass keeps priority. Glyph 0 is ignored.
        for (std::uint32_t c = 0; c < 256 && !r.Bad; ++c)
            if (const std::uint32_t g = r.U(sub + 6 + c, 1); g && out[c] < 0) out[c] = static_cast<int>(g);
    } else if (format == 6) {
        // firstCode sits at +6, the entry count at +8, and 2-byte glyphs at +10.
        const std::uint32_t first = r.U(sub + 6, 2), count = r.U(sub + 8, 2);
        for (std::uint32_t k = 0; k < count && k < 65536 && !r.Bad; ++k) {
            const std::uint32_t code = first + k;
            // Only codes in [base, base+256) land in the result: with base 0xF000, code 0xF041
            // fills slot 0x41.
            if (code < base || code - base >= 256) continue;
            if (const std::uint32_t g = r.U(sub + 10 + 2 * k, 2); g && out[code - base] < 0)
                out[code - base] = static_cast<int>(g);
        }
    } else if (format == 4) {
        const std::uint32_t segX2 = r.U(sub + 6, 2);
        const std::size_t ends = sub + 14, starts = ends + segX2 + 2, deltas = starts + segX2,
                          ranges = deltas + segX2;
        // At most 8192 segments; seg is a byte offset and steps by 2.
        for (std::uint32_t seg = 0; seg + 1 < segX2 && seg < 2 * 8192 && !r.Bad; seg += 2) {
            const std::uint32_t end = r.U(ends + seg, 2), start = r.U(starts + seg, 2),
                                delta = r.U(deltas + seg, 2), rangeOff = r.U(ranges + seg, 2);
            // Starting at max(start, base) while indexing by c - start keeps the glyph-array
            // address right for segments that begin below base.
            for (std::uint32_t c = std::max(start, base); c <= end && c < base + 256 && !r.Bad; ++c) {
                std::uint32_t g =
                    rangeOff == 0 ? (c + delta) & 0xFFFF : r.U(ranges + seg + rangeOff + 2 * (c - start), 2);
                if (r.Bad) {
                    r.Bad = false;
                    break;
                }
                if (rangeOff && g) g = (g + delta) & 0xFFFF;
                if (g && out[c - base] < 0) out[c - base] = static_cast<int>(g);
            }
        }
    }
}

} // namespace

std::array<int, 256> TrueTypeCodeGlyphs(std::string_view Data) {
    std::array<int, 256> out;
    out.fill(-1);
    TReader r{Data};
    const std::size_t cmap = TableOffset(r, "cmap");
    if (!cmap || r.Bad) return out;
    const std::uint32_t nSub = r.U(cmap + 2, 2);
    // The symbol subtable first, as readers take it for a font without a usable encoding, then
    // the Macintosh one.
    for (const auto& [platform, encoding] : {std::pair{3u, 0u}, std::pair{1u, 0u}})
        for (std::uint32_t i = 0; i < nSub && i < 64 && !r.Bad; ++i) {
            const std::size_t rec = cmap + 4 + 8 * static_cast<std::size_t>(i);
            if (r.U(rec, 2) != platform || r.U(rec + 2, 2) != encoding) continue;
            const std::size_t sub = cmap + r.U(rec + 4, 4);
            SubtableGlyphs(r, sub, 0, out);
            if (platform == 3) SubtableGlyphs(r, sub, 0xF000, out);
            // Clears any failure from one subtable so the remaining records are still examined.
            r.Bad = false;
        }
    return out;
}

std::vector<std::string> TrueTypeGlyphNames(std::string_view Data) {
    std::vector<std::string> names;
    TReader r{Data};
    const std::size_t post = TableOffset(r, "post");
    // Only post format 2.0 carries per-glyph name indexes.
    if (!post || r.Bad || r.U(post, 4) != 0x00020000) return names;
    // numGlyphs is at +32; the 2-byte name indexes follow from +34.
    const std::uint32_t n = r.U(post + 32, 2);
    if (r.Bad || n > 65535) return names;
    // Indexes below 258 are the standard Macintosh names; the rest index the Pascal strings that
    // follow.
    std::vector<std::string_view> pascal;
    std::size_t at = post + 34 + 2 * static_cast<std::size_t>(n);
    // Each Pascal string is a length byte followed by that many bytes: 03 'a' 'b' 'c' gives "abc"
    // and advances 4. The list stops at the first string cut short.
    while (at < Data.size() && pascal.size() < 65536) {
        const std::size_t len = static_cast<unsigned char>(Data[at]);
        if (Data.size() - at - 1 < len) break;
        pascal.push_back(Data.substr(at + 1, len));
        at += 1 + len;
    }
    names.resize(n);
    for (std::uint32_t g = 0; g < n && !r.Bad; ++g) {
        const std::uint32_t idx = r.U(post + 34 + 2 * static_cast<std::size_t>(g), 2);
        // Glyphs whose index falls in neither list keep an empty name.
        if (idx < std::size(MacGlyphNames))
            names[g] = MacGlyphNames[idx];
        else if (idx - 258 < pascal.size())
            names[g] = std::string(pascal[idx - 258]);
    }
    return names;
}

} // namespace kw::pdf
