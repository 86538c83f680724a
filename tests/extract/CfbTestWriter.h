// A small compound-file writer (version 3, 512-byte sectors) and a Word 97 document builder for
// the reader's tests. Streams under 4096 bytes go to the mini stream, as real writers put them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kw::test {

// Special FAT values: end of a chain, a free sector, and a sector that holds the FAT itself.
constexpr std::uint32_t CfbEnd = 0xFFFFFFFE, CfbFree = 0xFFFFFFFF, CfbFatSect = 0xFFFFFFFD;

// Writes little-endian into bytes that must already exist, keeping only the low 16 bits; the
// string never grows.
inline void PutU16(std::string& b, std::size_t off, std::uint32_t v) {
    b[off] = static_cast<char>(v & 0xFF);
    b[off + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string& b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[off + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct TCfbStream {
    std::string Name;
    std::string Data;
};

// Records where the writer put each part so that tests can damage an exact spot.
struct TCfbFile {
    std::string Bytes;
    std::uint32_t FatSector = 0; // first FAT sector
    std::uint32_t DirStart = 0, MiniFatStart = CfbEnd, MiniStreamStart = CfbEnd;
    // For streams in the mini stream this is a mini sector index; for empty streams it is CfbEnd.
    std::map<std::string, std::uint32_t> Starts;   // first sector (or mini sector) of each stream
    std::map<std::string, std::size_t> DirOffsets; // file offset of each directory entry
    // File offset of the FAT entry of a sector.
    std::size_t FatEntry(std::uint32_t sector) const { return (FatSector + 1) * 512 + 4 * sector; }
};

// Sectors are laid out in this order: large streams, the mini stream, the mini FAT, the directory,
// and last the FAT sectors. Because the FAT sectors are consecutive, FatEntry works for any sector
// number.
inline TCfbFile BuildCfb(const std::vector<TCfbStream>& streams) {
    TCfbFile out;
    std::vector<std::string> sectors;
    std::vector<std::uint32_t> fat;
    // Splits data into zero-padded 512-byte sectors chained one to the next; for example, 1000
    // bytes starting at sector 4 give fat[4] = 5 and fat[5] = CfbEnd. Empty data adds nothing and
    // yields CfbEnd.
    auto alloc = [&](const std::string& data) -> std::uint32_t {
        if (data.empty()) return CfbEnd;
        auto first = static_cast<std::uint32_t>(sectors.size());
        for (std::size_t off = 0; off < data.size(); off += 512) {
            std::string s = data.substr(off, 512);
            s.resize(512, '\0');
            sectors.push_back(s);
            // After the push, sectors.size() is the index of the sector that comes next.
            fat.push_back(off + 512 < data.size() ? static_cast<std::uint32_t>(sectors.size()) : CfbEnd);
        }
        return first;
    };
    std::string mini;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::uint32_t> starts;
    for (const auto& s : streams) {
        // The same 4096 cutoff is written into the header at offset 56, so a reader sends these
        // streams to the same place.
        if (s.Data.size() >= 4096) {
            starts.push_back(alloc(s.Data));
        } else if (s.Data.empty()) {
            starts.push_back(CfbEnd);
        } else {
            // Mini sectors are 64 bytes: after a 100-byte stream has taken mini sectors 0 and 1,
            // the next stream starts at 2.
            auto first = static_cast<std::uint32_t>(mini.size() / 64);
            for (std::size_t off = 0; off < s.Data.size(); off += 64) {
                std::string m = s.Data.substr(off, 64);
                m.resize(64, '\0');
                mini += m;
                miniFat.push_back(off + 64 < s.Data.size() ? static_cast<std::uint32_t>(mini.size() / 64)
                                                           : CfbEnd);
            }
            starts.push_back(first);
        }
        out.Starts[s.Name] = starts.back();
    }
    // The mini stream itself is stored in ordinary sectors; its start and length go into the root
    // entry.
    out.MiniStreamStart = alloc(mini);
    std::string mf;
    for (std::uint32_t v : miniFat) {
        mf.append(4, '\0');
        PutU32(mf, mf.size() - 4, v);
    }
    // Pads the mini FAT to a full sector with 0xFF bytes, which read as CfbFree entries.
    while (mf.size() % 512)
        mf.append(4, '\xFF');
    out.MiniFatStart = alloc(mf);

    // Names are written as UTF-16LE by copying each byte into the low half, cut at 31 characters.
    // The length counts the terminating null in bytes, so "Big" gives 8. Type 5 is the root and 2
    // a stream, and 1 is the entry's colour.
    auto entry = [](const std::string& name, std::uint8_t type, std::uint32_t start, std::uint64_t size,
                    std::uint32_t child, std::uint32_t right) {
        std::string e(128, '\0');
        for (std::size_t i = 0; i < name.size() && i < 31; ++i)
            e[2 * i] = name[i];
        PutU16(e, 64, static_cast<std::uint32_t>((std::min<std::size_t>(name.size(), 31) + 1) * 2));
        e[66] = static_cast<char>(type);
        e[67] = 1;
        PutU32(e, 68, CfbFree);
        PutU32(e, 72, right);
        PutU32(e, 76, child);
        PutU32(e, 116, start);
        PutU32(e, 120, static_cast<std::uint32_t>(size));
        PutU32(e, 124, static_cast<std::uint32_t>(size >> 32));
        return e;
    };
    // The root's child is entry 1, and each stream's right sibling is the next entry, so the tree
    // is a single chain to the right.
    std::string dir =
        entry("Root Entry", 5, out.MiniStreamStart, mini.size(), streams.empty() ? CfbFree : 1, CfbFree);
    for (std::size_t i = 0; i < streams.size(); ++i)
        dir += entry(streams[i].Name, 2, starts[i], streams[i].Data.size(), CfbFree,
                     i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : CfbFree);
    // Fills the last directory sector with zeroed entries (four entries per sector).
    while (dir.size() % 512)
        dir += std::string(128, '\0');
    out.DirStart = alloc(dir);
    for (std::size_t i = 0; i < streams.size(); ++i)
        out.DirOffsets[streams[i].Name] = (out.DirStart + 1) * 512 + 128 * (i + 1);

    // Each FAT sector holds 128 entries and must also cover the FAT sectors themselves: with 200
    // other sectors, 1 gives 201 > 128 but 2 gives 202 <= 256.
    std::uint32_t nFat = 1;
    while ((sectors.size() + nFat) > nFat * 128)
        ++nFat;
    out.FatSector = static_cast<std::uint32_t>(sectors.size());
    for (std::uint32_t i = 0; i < nFat; ++i) {
        sectors.emplace_back(512, '\0');
        fat.push_back(CfbFatSect);
    }
    fat.resize(nFat * 128, CfbFree);
    for (std::size_t i = 0; i < fat.size(); ++i)
        PutU32(sectors[out.FatSector + i / 128], 4 * (i % 128), fat[i]);

    // Header fields: minor and major version, byte order, sector and mini sector shifts, FAT
    // sector count, directory start, mini cutoff, mini FAT start and count, no DIFAT sectors, then
    // the 109 header slots listing FAT sectors.
    std::string h(512, '\0');
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i)
        h[static_cast<std::size_t>(i)] = static_cast<char>(sig[i]);
    PutU16(h, 24, 0x3E);
    PutU16(h, 26, 3);
    PutU16(h, 28, 0xFFFE);
    PutU16(h, 30, 9);
    PutU16(h, 32, 6);
    PutU32(h, 44, nFat);
    PutU32(h, 48, out.DirStart);
    PutU32(h, 56, 4096);
    PutU32(h, 60, out.MiniFatStart);
    // When there are no mini streams this is 0 and the mini FAT start stays CfbEnd.
    PutU32(h, 64, static_cast<std::uint32_t>(mf.size() / 512));
    PutU32(h, 68, CfbEnd);
    PutU32(h, 72, 0);
    for (std::uint32_t i = 0; i < 109; ++i)
        PutU32(h, 76 + 4 * i, i < nFat ? out.FatSector + i : CfbFree);
    out.Bytes = h;
    for (const auto& s : sectors)
        out.Bytes += s;
    return out;
}

// One piece of a Word document: 16-bit text, or 8-bit text in Windows-1252 when Compressed.
struct TDocPiece {
    std::u16string Text;
    bool Compressed = false;
};

struct TDocOptions {
    std::uint32_t CcpFtn = 0; // characters of the last pieces that are footnote text
    bool Table1 = true;       // flags select "1Table"
    std::string TableName = "1Table";
    std::uint16_t ExtraFlags = 0;
};

inline std::string WordStreams(const std::vector<TDocPiece>& pieces, std::string& table,
                               const TDocOptions& o = {}) {
    // The text follows a 1024-byte header in the same stream; 0xA5EC at offset 0 identifies the
    // document.
    std::string wd(1024, '\0');
    PutU16(wd, 0, 0xA5EC);
    PutU16(wd, 10, (o.Table1 ? 0x0200 : 0) | o.ExtraFlags);
    // cps holds the first character position of each piece plus the end; pieces of 5 and 3
    // characters give {0, 5, 8}.
    std::vector<std::uint32_t> cps{0}, fcs;
    for (const auto& p : pieces) {
        auto off = static_cast<std::uint32_t>(wd.size());
        if (p.Compressed) {
            for (char16_t c : p.Text)
                wd += static_cast<char>(c);
            // Compressed pieces store twice their byte offset with bit 0x40000000 set: a piece at
            // 1024 gives 2048 | 0x40000000.
            fcs.push_back((off * 2) | 0x40000000u);
        } else {
            for (char16_t c : p.Text) {
                wd += static_cast<char>(c & 0xFF);
                wd += static_cast<char>(c >> 8);
            }
            fcs.push_back(off);
        }
        cps.push_back(cps.back() + static_cast<std::uint32_t>(p.Text.size()));
    }
    std::uint32_t total = cps.back();
    // Offset 76 takes the main text count and offset 80 the footnote count; with 20 characters and
    // CcpFtn 5, the main text count is 20 - 5 - 1 = 14.
    PutU32(wd, 76, total - o.CcpFtn - (o.CcpFtn ? 1 : 0));
    PutU32(wd, 80, o.CcpFtn);
    // The character positions come first, then one 8-byte descriptor per piece with its file
    // position at byte 2.
    std::string plc;
    for (std::uint32_t cp : cps) {
        plc.append(4, '\0');
        PutU32(plc, plc.size() - 4, cp);
    }
    for (std::uint32_t fc : fcs) {
        std::string pcd(8, '\0');
        PutU32(pcd, 2, fc);
        plc += pcd;
    }
    // The table stream holds only a 0x02 block: the byte, a 4-byte length, and the piece table.
    // Offsets 418 and 422 give that block's position (0) and size.
    table = std::string(1, '\x02') + std::string(4, '\0') + plc;
    PutU32(table, 1, static_cast<std::uint32_t>(plc.size()));
    PutU32(wd, 418, 0);
    PutU32(wd, 422, static_cast<std::uint32_t>(table.size()));
    return wd;
}

// The table stream's name comes from the options on its own, so it can disagree with the flag that
// selects "1Table".
inline TCfbFile BuildDoc(const std::vector<TDocPiece>& pieces, const TDocOptions& o = {}) {
    std::string table;
    std::string wd = WordStreams(pieces, table, o);
    return BuildCfb({{"WordDocument", wd}, {o.TableName, table}});
}

} // namespace kw::test
