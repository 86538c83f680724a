// For the harnesses of readers inside compound files: arbitrary bytes become the streams of a
// minimal compound file (header, one FAT sector, one directory sector, streams in regular
// sectors), so that the fuzzer spends its time on the reader's records rather than the container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace kw::fuzz {

// One stream to write: its directory name and its bytes, which are copied into the result.
struct TWrapStream {
    const char* Name;
    std::span<const std::uint8_t> Data;
};

// Sectors are 512 bytes and sector k sits at byte 512 * (k + 1), after the header; sector 0 holds
// the FAT, sector 1 the directory, and the streams follow from sector 2 in argument order.
inline std::vector<std::uint8_t> WrapInCompoundFile(const std::vector<TWrapStream>& Streams) {
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t off, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    std::size_t total = 0;
    for (const auto& s : Streams)
        total += (s.Data.size() + 511) / 512;
    // The single FAT sector has 128 four-byte slots and the 512-byte directory sector holds four
    // 128-byte entries, so at most 126 data sectors and three streams beside the root fit;
    // anything larger gives an empty vector.
    if (2 + total > 128 || Streams.size() > 3) return {};
    std::vector<std::uint8_t> b(512 * (3 + total), 0);
    const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(b.data(), sig, 8);
    b[26] = 3;
    b[28] = 0xFE;
    b[29] = 0xFF;
    b[30] = 9;
    b[32] = 6;
    put32(b, 44, 1);
    put32(b, 48, 1);
    put32(b, 56, 0); // no mini stream: every stream lives in regular sectors
    put32(b, 60, 0xFFFFFFFE);
    put32(b, 68, 0xFFFFFFFE);
    // Of the header's 109 FAT-location slots only the first is used, naming sector 0.
    for (int i = 0; i < 109; ++i)
        put32(b, 76 + 4 * static_cast<std::size_t>(i), i == 0 ? 0 : 0xFFFFFFFF);
    const std::size_t fat = 512, dir = 1024;
    for (std::size_t i = 0; i < 128; ++i)
        put32(b, fat + 4 * i, 0xFFFFFFFF);
    // FAT slot 0 marks the FAT's own sector, and slot 1 ends the directory's one-sector chain with
    // the same value that ends every stream chain.
    put32(b, fat, 0xFFFFFFFD);
    put32(b, fat + 4, 0xFFFFFFFE);
    auto entry = [&](std::size_t idx, const char* name, std::uint8_t type, std::uint32_t start,
                     std::uint32_t len, std::uint32_t child, std::uint32_t right) {
        const std::size_t e = dir + 128 * idx, n = std::strlen(name);
        for (std::size_t i = 0; i < n && i < 31; ++i)
            b[e + 2 * i] = static_cast<std::uint8_t>(name[i]);
        // Names are written as UTF-16 with only the low byte set, up to 31 characters; the length
        // field counts bytes including the terminator, 26 for "WordDocument".
        b[e + 64] = static_cast<std::uint8_t>(2 * (n + 1));
        b[e + 66] = type;
        put32(b, e + 68, 0xFFFFFFFF);
        put32(b, e + 72, right);
        put32(b, e + 76, child);
        put32(b, e + 116, start);
        put32(b, e + 120, len);
    };
    // The root's child is entry 1 and each stream points right to the next, so the directory is a
    // chain of right siblings ending at the last stream.
    entry(0, "Root Entry", 5, 0xFFFFFFFE, 0, Streams.empty() ? 0xFFFFFFFF : 1, 0xFFFFFFFF);
    std::size_t next = 2;
    for (std::size_t k = 0; k < Streams.size(); ++k) {
        const auto& s = Streams[k];
        const std::size_t n = (s.Data.size() + 511) / 512;
        for (std::size_t i = 0; i < n; ++i)
            put32(b, fat + 4 * (next + i), i + 1 < n ? static_cast<std::uint32_t>(next + i + 1) : 0xFFFFFFFE);
        entry(k + 1, s.Name, 2, n ? static_cast<std::uint32_t>(next) : 0xFFFFFFFE,
              static_cast<std::uint32_t>(s.Data.size()), 0xFFFFFFFF,
              k + 1 < Streams.size() ? static_cast<std::uint32_t>(k + 2) : 0xFFFFFFFF);
        if (!s.Data.empty()) std::memcpy(&b[512 * (1 + next)], s.Data.data(), s.Data.size());
        next += n;
    }
    return b;
}

// Requires at least 8 bytes but compares only the first four bytes of the signature.
inline bool IsCompoundFile(const std::uint8_t* data, std::size_t size) {
    return size >= 8 && data[0] == 0xD0 && data[1] == 0xCF && data[2] == 0x11 && data[3] == 0xE0;
}

} // namespace kw::fuzz
