// Compound File Binary reader.
#include "extract/CfbReader.h"

#include "core/CaseFolding.h"

#include <algorithm>

namespace kw {

namespace {

constexpr std::uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint8_t OldSignature[8] = {0x0E, 0x11, 0xFC, 0x0D, 0xD0, 0xCF, 0x11, 0xE0};

std::u16string Trim(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] <= 32)
        ++b;
    while (e > b && s[e - 1] <= 32)
        --e;
    return std::u16string(s.substr(b, e - b));
}

} // namespace

// Replaces data with at most Limit bytes of the file. parse must run afterwards before any stream
// can be read, because every table is built there.
bool TCFB::read(const std::u16string& FileName, std::uint64_t Limit) {
    return TConvertTools::ReadFileBytes(FileName, Limit, data);
}

// Reads Count bytes at Offset as one unsigned number, least significant byte first when
// isLittleEndian. A negative Offset counts as 0, and a read starting past the end gives 0. A read
// crossing the end uses only the bytes that exist. Example: bytes 34 12 with Count 2, little
// endian: i=0 takes k=1 (0x12), i=1 takes k=0 (0x34), giving 0x1234.
std::uint64_t TCFB::NumIn(std::span<const std::uint8_t> Bytes, std::int64_t Offset, std::size_t Count) const {
    if (Offset < 0) Offset = 0;
    auto off = static_cast<std::uint64_t>(Offset);
    std::uint64_t v = 0;
    if (off >= Bytes.size()) return 0;
    std::size_t n = std::min<std::uint64_t>(Count, Bytes.size() - off);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t k = isLittleEndian ? n - 1 - i : i;
        v = (v << 8) | Bytes[off + k];
    }
    return v;
}

std::uint64_t TCFB::Num(std::int64_t Offset, std::size_t Count) const {
    return NumIn(data, Offset, Count);
}

// The header fills the first sector slot, so sector N starts at (N+1) << sectorShift. With
// 512-byte sectors, sector 0 is at 512 and sector 3 at 2048. A sector cut by the end of a
// truncated file comes back short.
std::span<const std::uint8_t> TCFB::Sector(std::uint32_t N) const {
    std::uint64_t off = (std::uint64_t{N} + 1) << sectorShift;
    if (off >= data.size()) return {};
    std::size_t n = std::min<std::uint64_t>(SectorSize(), data.size() - off);
    return std::span<const std::uint8_t>(data).subspan(static_cast<std::size_t>(off), n);
}

// Each whole 4-byte group becomes one 32-bit entry in the file's byte order. A trailing 1 to 3
// bytes are dropped.
void TCFB::AppendEntries(std::span<const std::uint8_t> Bytes, std::vector<std::uint32_t>& To) const {
    for (std::size_t i = 0; i + 4 <= Bytes.size(); i += 4)
        To.push_back(static_cast<std::uint32_t>(NumIn(Bytes, static_cast<std::int64_t>(i), 4)));
}

bool TCFB::parse() {
    // Every table is cleared first, so a second parse of new data does not append to the old
    // tables.
    fatChains.clear();
    fatEntries.clear();
    miniFATChains.clear();
    miniFAT.clear();
    DIFAT.clear();
    if (data.size() < 8) return false;
    if (!std::equal(Signature, Signature + 8, data.begin()) &&
        !std::equal(OldSignature, OldSignature + 8, data.begin()))
        return false;
    if (data.size() < 512) return false;

    // Set before the header fields below, since every multi-byte value goes through Num and so
    // depends on this byte order.
    isLittleEndian = data[28] == 0xFE && data[29] == 0xFF;
    version = static_cast<int>(Num(26, 2));
    sectorShift = static_cast<int>(Num(30, 2));
    miniSectorShift = static_cast<int>(Num(32, 2));
    // Real files use 512- or 4096-byte sectors and 64-byte mini sectors; anything far outside
    // that is a damaged header whose offsets would overflow.
    if (sectorShift < 7 || sectorShift > 16 || miniSectorShift < 2 || miniSectorShift > sectorShift)
        return false;
    // cDir is read only for version 4; other versions keep its earlier value.
    if (version == 4) cDir = static_cast<std::uint32_t>(Num(40, 4));
    cFAT = static_cast<std::uint32_t>(Num(44, 4));
    fDir = static_cast<std::uint32_t>(Num(48, 4));
    miniSectorCutoff = static_cast<std::uint32_t>(Num(56, 4));
    fMiniFAT = static_cast<std::uint32_t>(Num(60, 4));
    cMiniFAT = static_cast<std::uint32_t>(Num(64, 4));
    fDIFAT = static_cast<std::int64_t>(Num(68, 4));
    cDIFAT = static_cast<std::uint32_t>(Num(72, 4));

    // Counts the header and any partial tail sector as well. It serves only as an upper bound for
    // the loops below.
    const std::uint64_t sectorCount = (data.size() >> sectorShift) + 1;

    // The header itself carries the first 109 DIFAT entries, from offset 76. Further entries come
    // from the chain of DIFAT sectors that starts at fDIFAT.
    for (int i = 0; i < 109; ++i)
        DIFAT.push_back(static_cast<std::uint32_t>(Num(76 + 4 * i, 4)));
    std::uint32_t next = static_cast<std::uint32_t>(fDIFAT);
    // The last entry of each DIFAT sector is the number of the next DIFAT sector. It becomes next
    // and is removed before the rest join DIFAT. The walk stops after cDIFAT sectors, at the
    // sector bound, or at an end or free marker.
    for (std::uint64_t n = 0; n < cDIFAT && n < sectorCount && next != EndOfChain && next != FreeSect; ++n) {
        auto sec = Sector(next);
        if (sec.size() < 4) break;
        std::vector<std::uint32_t> entries;
        AppendEntries(sec, entries);
        next = entries.back();
        entries.pop_back();
        DIFAT.insert(DIFAT.end(), entries.begin(), entries.end());
    }
    // Trailing free entries name no FAT sector, so they are dropped before the FAT is gathered.
    while (!DIFAT.empty() && DIFAT.back() == FreeSect)
        DIFAT.pop_back();

    // A FAT sector missing from a truncated file keeps its place with free entries, so the
    // sectors after it keep their numbers.
    for (std::uint32_t s : DIFAT) {
        // Stops growing the FAT once it holds more entries than sectors plus one sector's worth. A
        // DIFAT naming huge numbers of sectors then cannot inflate fatChains.
        if (fatChains.size() > sectorCount + SectorSize()) break;
        auto sec = Sector(s);
        if (sec.size() == SectorSize())
            AppendEntries(sec, fatChains);
        else
            fatChains.insert(fatChains.end(), SectorSize() / 4, FreeSect);
    }

    // Every chain walk below stops after as many steps as there are sectors: a loop in the FAT
    // cannot hold it longer than a chain through the whole file.
    const std::uint64_t maxSteps = std::min<std::uint64_t>(fatChains.size(), sectorCount);
    std::uint32_t s = fMiniFAT;
    // A next value that is no index into fatChains ends the chain. This includes the end and free
    // markers, which are larger than any index.
    for (std::uint64_t n = 0; n < maxSteps && s < fatChains.size(); ++n) {
        AppendEntries(Sector(s), miniFATChains);
        s = fatChains[s];
    }

    s = fDir;
    std::int32_t id = 0;
    for (std::uint64_t n = 0; n < maxSteps && s < fatChains.size(); ++n) {
        auto sec = Sector(s);
        // Each 128-byte slot is one directory entry. id counts every slot, unused ones too, so Id
        // is the entry's position in the directory.
        for (std::size_t e = 0; e + 128 <= sec.size(); e += 128, ++id) {
            auto ent = sec.subspan(e, 128);
            TCFBEntry d;
            d.Id = id;
            std::size_t nameLen = std::min<std::uint64_t>(NumIn(ent, 64, 2), 64);
            std::u16string name;
            // Only one byte of each 2-byte name character is kept and mapped through AnsiChar.
            // That is the low byte for either byte order.
            for (std::size_t k = 0; k + 1 < nameLen + 1 && k + 1 < 64; k += 2)
                name += TConvertTools::AnsiChar(ent[k + (isLittleEndian ? 0 : 1)]);
            d.Name = Trim(name);
            d.Type = ent[66];
            d.Color = ent[67];
            d.Left = static_cast<std::uint32_t>(NumIn(ent, 68, 4));
            d.Right = static_cast<std::uint32_t>(NumIn(ent, 72, 4));
            d.Child = static_cast<std::uint32_t>(NumIn(ent, 76, 4));
            d.Start = static_cast<std::uint32_t>(NumIn(ent, 116, 4));
            d.Size = NumIn(ent, 120, 8);
            // Version 3 files may leave garbage in the high half of the size.
            if (version != 4) d.Size &= 0xFFFFFFFFu;
            // Unused slots (type 0) are skipped, so Ids in fatEntries can have gaps.
            if (d.Type != 0) fatEntries.push_back(std::move(d));
        }
        s = fatChains[s];
    }

    // The root entry's stream is the mini stream that holds the small streams. It is read through
    // the FAT (IsRoot) and kept in miniFAT for getStreamById.
    int root = getStreamIdByName(u"Root Entry");
    if (root >= 0) miniFAT = getStreamById(root, true);
    return true;
}

// Matching is by case-insensitive prefix, so a longer name that starts with Name also matches.
// Among matches the largest Size wins, and on equal sizes the earlier entry stays. Example:
// "WordDocument" of size 4096 beats "WordDocumentX" of size 100.
int TCFB::getStreamIdByName(std::u16string_view Name) const {
    const TCFBEntry* best = nullptr;
    std::u16string want = LowerCase(Name);
    for (const auto& e : fatEntries) {
        if (e.Name.size() < want.size() ||
            LowerCase(std::u16string_view(e.Name).substr(0, want.size())) != want)
            continue;
        if (!best || e.Size > best->Size) best = &e;
    }
    return best ? best->Id : -1;
}

std::vector<std::uint8_t> TCFB::getStreamById(int Id, bool IsRoot) const {
    std::vector<std::uint8_t> out;
    auto it =
        std::find_if(fatEntries.begin(), fatEntries.end(), [&](const TCFBEntry& e) { return e.Id == Id; });
    if (it == fatEntries.end()) return out;
    const std::uint64_t size = it->Size;
    // The chain can never yield more than the file holds, whatever the entry claims.
    const std::uint64_t want = std::min<std::uint64_t>(size, data.size());
    std::uint32_t s = it->Start;
    // Streams of at least miniSectorCutoff bytes, and the root, follow FAT chains over whole
    // sectors. Smaller streams follow miniFATChains over mini sectors inside miniFAT.
    if (size >= miniSectorCutoff || IsRoot) {
        const std::uint64_t maxSteps = fatChains.size();
        for (std::uint64_t n = 0; n < maxSteps && s < fatChains.size() && out.size() < want; ++n) {
            auto sec = Sector(s);
            out.insert(out.end(), sec.begin(), sec.end());
            s = fatChains[s];
        }
    } else {
        const std::size_t mss = std::size_t{1} << miniSectorShift;
        const std::uint64_t maxSteps = miniFATChains.size();
        for (std::uint64_t n = 0; n < maxSteps && s < miniFATChains.size() && out.size() < want; ++n) {
            // Mini sector s starts at s << miniSectorShift inside the mini stream. With 64-byte
            // mini sectors, mini sector 5 starts at byte 320.
            std::uint64_t off = std::uint64_t{s} * mss;
            if (off >= miniFAT.size()) break;
            std::size_t len = std::min<std::uint64_t>(mss, miniFAT.size() - off);
            out.insert(out.end(), miniFAT.begin() + static_cast<std::ptrdiff_t>(off),
                       miniFAT.begin() + static_cast<std::ptrdiff_t>(off + len));
            s = miniFATChains[s];
        }
    }
    // Whole sectors are copied, so the result is cut back to the entry's size. Example: a 700-byte
    // stream in 512-byte sectors reads 1024 bytes and is cut to 700. A chain that ends early
    // leaves the result shorter.
    if (out.size() > size) out.resize(static_cast<std::size_t>(size));
    return out;
}

} // namespace kw
