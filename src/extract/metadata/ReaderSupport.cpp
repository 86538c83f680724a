// Shared helpers of the metadata readers.
#include "extract/metadata/ReaderSupport.h"

#include "extract/TextDecode.h"
#include "extract/metadata/PropertyNames.h"

#include <algorithm>

namespace kw::meta {

namespace {
// Keeps the bytes before the first zero byte; when there is none, find returns end and the whole
// span is kept.
TBytes UpToZero(TBytes b) {
    auto it = std::find(b.begin(), b.end(), std::uint8_t{0});
    return b.first(static_cast<std::size_t>(it - b.begin()));
}
// Reads the bytes in pairs, high byte first when Big. A trailing odd byte is ignored by the i + 1
// < size test, and the first zero unit ends the text. For example, the bytes 41 00 42 00 read as
// little-endian give "AB".
std::u16string Utf16(TBytes b, bool Big) {
    std::u16string s;
    s.reserve(b.size() / 2);
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        const auto c = static_cast<char16_t>(Big ? (b[i] << 8 | b[i + 1]) : (b[i + 1] << 8 | b[i]));
        if (c == 0) break;
        s.push_back(c);
    }
    return s;
}
bool IsBlankOrZero(char16_t c) {
    return c == 0 || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
} // namespace

// The text up to the first zero is checked as a whole, so one invalid UTF-8 sequence makes the
// entire value decode as Windows-1252 rather than only that part.
std::u16string Latin1OrUtf8(TBytes b) {
    const auto s = AsChars(UpToZero(b));
    return IsValidUtf8(s) ? DecodeUtf8(s) : DecodeWindows1252(s);
}
std::u16string Utf8Text(TBytes b) {
    return DecodeUtf8(AsChars(UpToZero(b)));
}
std::u16string Utf16LE(TBytes b) {
    return Utf16(b, false);
}
std::u16string Utf16BE(TBytes b) {
    return Utf16(b, true);
}
// FE FF selects big-endian and FF FE little-endian, and the two mark bytes are dropped before
// decoding. Without a mark, every byte, the first two included, is decoded as little-endian.
std::u16string Utf16Bom(TBytes b) {
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return Utf16(b.subspan(2), true);
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return Utf16(b.subspan(2), false);
    return Utf16(b, false);
}

// The indexes a and e close in from both ends. A string made only of blanks ends with a == e and
// gives an empty result, which Text and ListItem then drop.
std::u16string TrimValue(std::u16string s) {
    std::size_t a = 0, e = s.size();
    while (a < e && IsBlankOrZero(s[a]))
        ++a;
    while (e > a && IsBlankOrZero(s[e - 1]))
        --e;
    return s.substr(a, e - a);
}

// The loop runs while start <= size, so the part after a trailing separator is visited too; it
// trims to empty and is skipped. For example, "a; ;b;" split at ';' gives "a" and "b".
std::vector<std::u16string> SplitList(std::u16string_view s, char16_t Sep) {
    std::vector<std::u16string> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find(Sep, start);
        if (end == std::u16string_view::npos) end = s.size();
        auto part = TrimValue(std::u16string(s.substr(start, end - start)));
        if (!part.empty()) out.push_back(std::move(part));
        start = end + 1;
    }
    return out;
}

// Only the first run of digits counts, and the function returns as soon as that run reaches four
// digits. "2019-05-01" gives 2019 and "12019" gives 1201, while "99/05" stops at '/' after two
// digits and gives 0.
std::uint32_t YearOf(std::u16string_view s) {
    std::uint32_t y = 0;
    int digits = 0;
    for (char16_t c : s) {
        if (c >= u'0' && c <= u'9') {
            y = y * 10 + static_cast<std::uint32_t>(c - u'0');
            if (++digits == 4) return y;
        } else if (digits) {
            break;
        }
    }
    return 0;
}

bool IsListProperty(const TPropertyKey& Key) {
    return Key == pk::Author || Key == pk::Keywords || Key == pk::Artist || Key == pk::Genre ||
           Key == pk::Composer;
}

// A linear search. A key appears at most once, because Value and ListItem both look it up before
// adding an entry.
TPropEntry* TPropCollector::Find(const TPropertyKey& Key) {
    for (auto& e : FEntries)
        if (e.Key == Key) return &e;
    return nullptr;
}
bool TPropCollector::HasKey(const TPropertyKey& Key) const {
    return std::any_of(FEntries.begin(), FEntries.end(), [&](const TPropEntry& e) { return e.Key == Key; });
}

// The first value wins: later values for the same key are dropped without notice, even when the
// existing entry is a list gathered through ListItem.
void TPropCollector::Value(const TPropertyKey& Key, TPropValue Value) {
    if (Find(Key)) return;
    FEntries.push_back({Key, std::move(Value)});
}

// Trimming comes before the duplicate check, so a blank value is not stored and does not block a
// later non-blank value for the key.
void TPropCollector::Text(const TPropertyKey& Key, std::u16string Value) {
    Value = TrimValue(std::move(Value));
    if (Value.empty()) return;
    this->Value(Key, TPropValue::Text(std::move(Value)));
}

// An item joins an existing entry only when that entry holds a string list with fewer than 256
// items and no exactly equal item. An entry of another type, set through Value, is left unchanged.
void TPropCollector::ListItem(const TPropertyKey& Key, std::u16string Value) {
    Value = TrimValue(std::move(Value));
    if (Value.empty()) return;
    if (auto* e = Find(Key)) {
        if (e->Value.Type == ptVectorLpwstr && e->Value.Strs.size() < 256 &&
            std::find(e->Value.Strs.begin(), e->Value.Strs.end(), Value) == e->Value.Strs.end())
            e->Value.Strs.push_back(std::move(Value));
        return;
    }
    FEntries.push_back({Key, TPropValue::List({std::move(Value)})});
}

// A Year is stored only when YearOf finds four digits. A TrackNumber is read from the leading
// digits of the trimmed text, so "7/12" gives 7, while "x7" gives 0 and nothing is stored.
void TPropCollector::Auto(const TPropertyKey& Key, std::u16string Value) {
    if (Key == pk::Year) {
        if (auto y = YearOf(Value)) this->Value(Key, TPropValue::Number(ptUI4, y));
        return;
    }
    if (Key == pk::TrackNumber) {
        std::uint32_t n = 0;
        for (char16_t c : TrimValue(Value)) {
            // The bound is tested before multiplying, so n stays at most 1000009 and cannot
            // overflow 32 bits.
            if (c < u'0' || c > u'9' || n > 100000) break;
            n = n * 10 + static_cast<std::uint32_t>(c - u'0');
        }
        if (n) this->Value(Key, TPropValue::Number(ptUI4, n));
        return;
    }
    if (IsListProperty(Key))
        ListItem(Key, std::move(Value));
    else
        Text(Key, std::move(Value));
}

// An offset past the end counts as damage. A count that runs past the end is clipped and the bytes
// are still read, but the call reports esDamaged. For example, with size 100, offset 90 and count
// 20, it reads 10 bytes and returns esDamaged. The size limit is checked on the clipped count, and
// a short read gives esUnreadable.
TExtractStatus ReadRegion(TByteSource& Src, std::uint64_t Offset, std::uint64_t Count,
                          const TExtractBudget& Budget, std::vector<std::uint8_t>& Out) {
    Out.clear();
    const std::uint64_t size = Src.Size();
    if (Offset > size) return esDamaged;
    // Offset > size has already been excluded, so size - Offset cannot wrap, and the test avoids
    // computing Offset + Count.
    const bool clipped = Count > size - Offset;
    if (clipped) Count = size - Offset;
    if (Count > Budget.MaxSizeDoc()) return esTooLarge;
    Src.ReadInto(Offset, static_cast<std::size_t>(Count), Out);
    if (Out.size() != Count) return esUnreadable;
    return clipped ? esDamaged : esOk;
}

} // namespace kw::meta
