// Helpers shared by the metadata readers: bounded little- and big-endian reads from a byte span,
// the text encodings the formats use, and the collector that gathers one file's properties.
#pragma once

#include "extract/ByteSource.h"
#include "extract/ExtractBudget.h"
#include "extract/metadata/MetaDataTypes.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kw::meta {

using TBytes = std::span<const std::uint8_t>;

// Reads that lie outside the span give zero; callers check sizes before they trust a value.
inline std::uint64_t LE(TBytes b, std::size_t Off, std::size_t N) {
    if (Off > b.size() || N > b.size() - Off) return 0;
    std::uint64_t v = 0;
    for (std::size_t i = N; i-- > 0;)
        v = (v << 8) | b[Off + i];
    return v;
}
inline std::uint64_t BE(TBytes b, std::size_t Off, std::size_t N) {
    if (Off > b.size() || N > b.size() - Off) return 0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < N; ++i)
        v = (v << 8) | b[Off + i];
    return v;
}
// The part of b from Off of at most N bytes (clipped to the span).
inline TBytes Sub(TBytes b, std::size_t Off, std::size_t N = SIZE_MAX) {
    if (Off >= b.size()) return {};
    return b.subspan(Off, std::min(N, b.size() - Off));
}
inline bool Has(TBytes b, std::size_t Off, std::size_t N) {
    return Off <= b.size() && N <= b.size() - Off;
}
inline bool SameBytes(TBytes b, std::size_t Off, std::string_view s) {
    if (!Has(b, Off, s.size())) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (b[Off + i] != static_cast<std::uint8_t>(s[i])) return false;
    return true;
}
inline std::string_view AsChars(TBytes b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Text decoders; each stops at the first terminating zero.
std::u16string Latin1OrUtf8(TBytes b); // valid UTF-8 as such, otherwise Windows-1252
std::u16string Utf8Text(TBytes b);
std::u16string Utf16LE(TBytes b);
std::u16string Utf16BE(TBytes b);
// UTF-16 with an optional byte-order mark (little-endian without one).
std::u16string Utf16Bom(TBytes b);
// Drops leading and trailing blanks and zero characters.
std::u16string TrimValue(std::u16string s);
// Splits at Sep, trims each part and drops empty ones.
std::vector<std::u16string> SplitList(std::u16string_view s, char16_t Sep);
// The first four digits of a date text as a year; 0 when none.
std::uint32_t YearOf(std::u16string_view s);

// One file's properties in the order they were first found; a key set twice keeps its first value
// (a tag written twice, or an ID3v1 tag behind an ID3v2 one), except list keys, which gather.
class TPropCollector {
public:
    void Text(const TPropertyKey& Key, std::u16string Value);
    // List-valued properties (authors, artists, genres, composers, keywords): each call adds one.
    void ListItem(const TPropertyKey& Key, std::u16string Value);
    void Value(const TPropertyKey& Key, TPropValue Value);
    bool HasKey(const TPropertyKey& Key) const;
    // Text for keys the property system keeps as lists, plain text for the others.
    void Auto(const TPropertyKey& Key, std::u16string Value);
    std::size_t Size() const { return FEntries.size(); }
    TPropEntries Take() { return std::move(FEntries); }

private:
    TPropEntry* Find(const TPropertyKey& Key);
    TPropEntries FEntries;
};

bool IsListProperty(const TPropertyKey& Key);

// The name of ID3v1 genre number N; empty when N is not one.
std::u16string Id3GenreName(unsigned N);

// Reads Count bytes at Offset of Src into Out, provided they lie inside the file and within the
// document size limit. esTooLarge or esDamaged (outside the file) otherwise.
TExtractStatus ReadRegion(TByteSource& Src, std::uint64_t Offset, std::uint64_t Count,
                          const TExtractBudget& Budget, std::vector<std::uint8_t>& Out);

// Worse of two statuses, so that a reader reports the most serious reason it met.
inline TExtractStatus Worse(TExtractStatus a, TExtractStatus b) {
    auto rank = [](TExtractStatus s) {
        switch (s) {
        case esOk:
            return 0;
        case esNotThisFormat:
            return 1;
        case esDamaged:
            return 2;
        case esTooLarge:
            return 3;
        case esEncrypted:
        case esUnsupported:
            return 3;
        case esUnreadable:
            return 4;
        case esTimeLimit:
            return 5;
        case esStopped:
            return 6;
        }
        return 0;
    };
    return rank(b) > rank(a) ? b : a;
}

} // namespace kw::meta
