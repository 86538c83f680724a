// Compound File Binary reader: header, allocation tables and directory of a compound file held
// in memory, and any stream by name. Every chain is bounded by the number of sectors and every
// read is clipped to the file, so a damaged file gives partial streams, never a hang.
#pragma once

#include "extract/ConvertTools.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kw {

struct TCFBEntry {
    std::int32_t Id = 0;
    std::u16string Name;
    std::uint8_t Type = 0; // 0 unused, 1 storage, 2 stream, 5 root
    std::uint8_t Color = 0;
    std::uint32_t Left = 0, Right = 0, Child = 0;
    std::uint32_t Start = 0;
    std::uint64_t Size = 0;
};

class TCFB {
public:
    static constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
    static constexpr std::uint32_t FreeSect = 0xFFFFFFFF;

    virtual ~TCFB() = default;

    // Loads the file bytes (at most Limit of them); false when the file cannot be read.
    bool read(const std::u16string& FileName, std::uint64_t Limit);
    void load(std::span<const std::uint8_t> Bytes) { data.assign(Bytes.begin(), Bytes.end()); }
    // Parses header, DIFAT, FAT, mini FAT and directory and loads the mini stream; false when the
    // data is no compound file or its sector sizes are impossible.
    bool parse();
    // The entry whose name begins with Name (ignoring case) with the largest size; -1 when none.
    int getStreamIdByName(std::u16string_view Name) const;
    std::vector<std::uint8_t> getStreamById(int Id, bool IsRoot) const;

    const std::vector<TCFBEntry>& Entries() const { return fatEntries; }

protected:
    std::vector<std::uint8_t> data;
    int sectorShift = 9;
    int miniSectorShift = 6;
    std::uint32_t miniSectorCutoff = 4096;
    std::vector<std::uint32_t> fatChains;
    std::vector<TCFBEntry> fatEntries;
    std::vector<std::uint32_t> miniFATChains;
    std::vector<std::uint8_t> miniFAT;
    int version = 3;
    bool isLittleEndian = true;
    std::uint32_t cDir = 0, fDir = 0, cFAT = 0, cMiniFAT = 0, fMiniFAT = 0;
    std::vector<std::uint32_t> DIFAT;
    std::uint32_t cDIFAT = 0;
    std::int64_t fDIFAT = 0;
    TConvertTools CT;

    std::uint64_t Num(std::int64_t Offset, std::size_t Count) const;
    std::uint64_t NumIn(std::span<const std::uint8_t> Bytes, std::int64_t Offset, std::size_t Count) const;
    std::size_t SectorSize() const { return std::size_t{1} << sectorShift; }
    // The bytes of sector N clipped to the file; empty when it lies outside.
    std::span<const std::uint8_t> Sector(std::uint32_t N) const;
    void AppendEntries(std::span<const std::uint8_t> Bytes, std::vector<std::uint32_t>& To) const;
};

} // namespace kw
