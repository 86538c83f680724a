// libFuzzer harness: Word text extraction over arbitrary bytes. Inputs that are not compound files
// are wrapped as the WordDocument stream of a minimal one, so the piece-table code is reached too.
#include "extract/WordText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace {

void Put32(std::vector<std::uint8_t>& b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Header, one FAT sector, one directory sector, then the data as the regular-sector streams
// "WordDocument" (first half) and "1Table" (second half).
std::vector<std::uint8_t> Wrap(const std::uint8_t* data, std::size_t size) {
    std::size_t half = size / 2;
    auto sectors = [](std::size_t n) { return (n + 511) / 512; };
    std::size_t s1 = sectors(half), s2 = sectors(size - half);
    if (2 + s1 + s2 > 128) return {};
    std::vector<std::uint8_t> b(512 * (3 + s1 + s2), 0);
    const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(b.data(), sig, 8);
    b[26] = 3;
    b[28] = 0xFE;
    b[29] = 0xFF;
    b[30] = 9;
    b[32] = 6;
    Put32(b, 44, 1);
    Put32(b, 48, 1);
    Put32(b, 56, 0); // no mini stream: every stream lives in regular sectors
    Put32(b, 60, 0xFFFFFFFE);
    Put32(b, 68, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i)
        Put32(b, 76 + 4 * static_cast<std::size_t>(i), i == 0 ? 0 : 0xFFFFFFFF);
    std::size_t fat = 512;
    for (std::size_t i = 0; i < 128; ++i)
        Put32(b, fat + 4 * i, 0xFFFFFFFF);
    Put32(b, fat, 0xFFFFFFFD);
    Put32(b, fat + 4, 0xFFFFFFFE);
    auto chain = [&](std::size_t first, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k)
            Put32(b, fat + 4 * (first + k),
                  k + 1 < n ? static_cast<std::uint32_t>(first + k + 1) : 0xFFFFFFFE);
    };
    chain(2, s1);
    chain(2 + s1, s2);
    std::size_t dir = 1024;
    auto entry = [&](std::size_t idx, const char* name, std::uint8_t type, std::uint32_t start,
                     std::uint32_t len) {
        std::size_t e = dir + 128 * idx, n = std::strlen(name);
        for (std::size_t i = 0; i < n; ++i)
            b[e + 2 * i] = static_cast<std::uint8_t>(name[i]);
        b[e + 64] = static_cast<std::uint8_t>(2 * (n + 1));
        b[e + 66] = type;
        Put32(b, e + 116, start);
        Put32(b, e + 120, len);
    };
    entry(0, "Root Entry", 5, 0xFFFFFFFE, 0);
    entry(1, "WordDocument", 2, s1 ? 2 : 0xFFFFFFFE, static_cast<std::uint32_t>(half));
    entry(2, "1Table", 2, s2 ? static_cast<std::uint32_t>(2 + s1) : 0xFFFFFFFE,
          static_cast<std::uint32_t>(size - half));
    if (half) std::memcpy(&b[512 * 3], data, half);
    if (size - half) std::memcpy(&b[512 * (3 + s1)], data + half, size - half);
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 8 && data[0] == 0xD0 && data[1] == 0xCF) {
        kw::DocTextFromBytes(std::span<const std::uint8_t>(data, size), kw::TExtractBudget::NoLimits());
        return 0;
    }
    auto wrapped = Wrap(data, size);
    if (!wrapped.empty()) kw::DocTextFromBytes(wrapped, kw::TExtractBudget::NoLimits());
    return 0;
}
