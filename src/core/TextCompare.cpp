// Case-insensitive text operations used across the program instead of locale services: every
// comparison maps both sides through LowerCaseTable, one code unit at a time, without copies.
#include "core/TextCompare.h"

#include "core/CaseFolding.h"

#include <array>
#include <cstdint>

namespace kw {
namespace {

using std::size_t;

// Lower-cased pattern kept on the stack for the usual short terms; long ones spill to the heap.
class TLoweredPattern {
public:
    // Lower-cases each code unit into the inline array, or into FHeap when the pattern is longer
    // than 128 units. data() then points at whichever was filled, and only its first sub.size()
    // units are meaningful.
    explicit TLoweredPattern(std::u16string_view sub) {
        char16_t* p = FInline.data();
        if (sub.size() > FInline.size()) {
            FHeap.resize(sub.size());
            p = FHeap.data();
        }
        for (size_t i = 0; i < sub.size(); ++i)
            p[i] = LowerCaseTable[sub[i]];
        FData = p;
    }
    const char16_t* data() const { return FData; }

private:
    std::array<char16_t, 128> FInline;
    std::u16string FHeap;
    const char16_t* FData = nullptr;
};

// Start position (1-based, below 1 meaning 1) as a 0-based offset.
size_t StartOffset(std::ptrdiff_t start) {
    // For example, a start of 0 or 1 gives offset 0, and a start of 3 gives offset 2.
    return start <= 1 ? 0 : static_cast<size_t>(start - 1);
}

// The caller must ensure at + sub.size() <= s.size(); nothing here checks the bounds.
bool EqualAt(std::u16string_view s, size_t at, std::u16string_view sub) {
    for (size_t k = 0; k < sub.size(); ++k)
        if (LowerCaseTable[s[at + k]] != LowerCaseTable[sub[k]]) return false;
    return true;
}

std::u16string TrimMapped(std::u16string_view s, const TCaseTable& table) {
    // A character counts as blank when its lower-case form is 32 or below, or when it is one of
    // the Unicode spaces. Both ends are trimmed before the remaining characters are mapped through
    // the table.
    auto blank = [](char16_t c) { return LowerCaseTable[c] <= 32 || IsWhiteSpaceChar(c); };
    size_t first = 0;
    size_t last = s.size();
    while (first < last && blank(s[first]))
        ++first;
    while (last > first && blank(s[last - 1]))
        --last;
    std::u16string r(s.substr(first, last - first));
    for (char16_t& c : r)
        c = table[c];
    return r;
}

std::u16string CaseN(std::u16string_view s, std::ptrdiff_t n, const TCaseTable& table) {
    std::u16string r(s);
    // n <= 0 or n >= length maps every character. For example, "abcdef" with n = 2 upper-cased
    // gives "ABcdef".
    const size_t count = (n <= 0 || static_cast<size_t>(n) >= r.size()) ? r.size() : static_cast<size_t>(n);
    for (size_t i = 0; i < count; ++i)
        r[i] = table[r[i]];
    return r;
}

} // namespace

bool IsWhiteSpaceChar(char16_t c) {
    // Below 256 this accepts tab through carriage return, space, NEL (133) and no-break space
    // (160).
    if (c < 256) return (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160;
    switch (c) {
    case 0x1680: // ogham space mark
    case 0x202F: // narrow no-break space
    case 0x205F: // medium mathematical space
    case 0x3000: // ideographic space
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A; // en quad .. hair space
    }
}

std::u16string_view TrimBlanks(std::u16string_view s) {
    // Unlike TrimLower and TrimUpper, this trims only by raw code (32 or below) and returns a view
    // into s without copying.
    while (!s.empty() && s.front() <= u' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() <= u' ')
        s.remove_suffix(1);
    return s;
}

std::u16string TrimLower(std::u16string_view s) {
    return TrimMapped(s, LowerCaseTable);
}
std::u16string TrimUpper(std::u16string_view s) {
    return TrimMapped(s, UpperCaseTable);
}

std::u16string LowerCaseN(std::u16string_view s, std::ptrdiff_t n) {
    return CaseN(s, n, LowerCaseTable);
}
std::u16string UpperCaseN(std::u16string_view s, std::ptrdiff_t n) {
    return CaseN(s, n, UpperCaseTable);
}

bool SameText(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    // Names in one folder mostly differ at their ends or middles; test those first.
    const size_t last = a.size() - 1;
    // The two spot checks come before the full scan. For a one-character string, last and last / 2
    // are both 0.
    if (LowerCaseTable[a[last]] != LowerCaseTable[b[last]] ||
        LowerCaseTable[a[last / 2]] != LowerCaseTable[b[last / 2]])
        return false;
    return EqualAt(a, 0, b);
}

bool SameTextAny(std::u16string_view s, const std::vector<std::u16string>& list) {
    for (const std::u16string& e : list)
        if (SameText(s, e)) return true;
    return false;
}

bool StartsText(std::u16string_view prefix, std::u16string_view s) {
    // The length test comes first so that EqualAt never reads past the end of s.
    return !prefix.empty() && prefix.size() <= s.size() && EqualAt(s, 0, prefix);
}

bool StartsTextAny(const std::vector<std::u16string>& list, std::u16string_view s) {
    for (const std::u16string& e : list)
        if (StartsText(e, s)) return true;
    return false;
}

bool EndsText(std::u16string_view suffix, std::u16string_view s) {
    return !suffix.empty() && suffix.size() <= s.size() && EqualAt(s, s.size() - suffix.size(), suffix);
}

bool EndsTextAny(const std::vector<std::u16string>& list, std::u16string_view s) {
    for (const std::u16string& e : list)
        if (EndsText(e, s)) return true;
    return false;
}

bool ContainsText(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t start) {
    return PosText(sub, s, start, 0) != 0;
}

bool ContainsAny(const std::vector<std::u16string>& list, std::u16string_view s) {
    for (const std::u16string& e : list)
        if (PosText(e, s, 1, 0) != 0) return true;
    return false;
}

std::ptrdiff_t PosText(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t start,
                       std::ptrdiff_t skip) {
    const size_t n = s.size();
    const size_t m = sub.size();
    if (m == 0 || n == 0) return 0;
    const size_t from = StartOffset(start);
    // A negative skip counts as 0. For example, s = "aaaa", sub = "aa" and skip 2 needs m + skip =
    // 4 units. The scan finds offsets 0, 1 and 2 and returns position 3.
    size_t toSkip = skip <= 0 ? 0 : static_cast<size_t>(skip);
    // Occurrences may overlap, so skip + 1 of them need only m + skip characters.
    if (from >= n || toSkip >= n || n - from < m + toSkip) return 0;
    // When the pattern and the whole text are the same length, a single comparison settles it.
    if (from == 0 && n == m) return SameText(sub, s) ? 1 : 0;

    const size_t last = n - m; // last candidate offset
    if (m == 1) {
        const char16_t c = LowerCaseTable[sub[0]];
        for (size_t i = from; i <= last; ++i)
            if (LowerCaseTable[s[i]] == c && toSkip-- == 0) return static_cast<std::ptrdiff_t>(i + 1);
        return 0;
    }

    // The pattern is lowered once here, so the inner loop maps only the characters of s.
    const TLoweredPattern pattern(sub);
    const char16_t* p = pattern.data();
    // For longer patterns of Latin-1 text, a character of s that the pattern lacks lets the scan
    // jump past it. A pattern with anything above 255 is scanned one position at a time.
    std::uint64_t inPattern[4] = {0, 0, 0, 0};
    bool useTable = m >= 6;
    for (size_t k = 0; useTable && k < m; ++k) {
        useTable = p[k] < 256;
        if (useTable) inPattern[p[k] >> 6] |= std::uint64_t{1} << (p[k] & 63);
    }

    const char16_t first = p[0];
    size_t i = from;
    // Each pass first jumps to the next unit equal to the pattern's first character, then extends
    // the match as far as it holds. c keeps the first mismatching unit for the skip test.
    while (i <= last) {
        while (i <= last && LowerCaseTable[s[i]] != first)
            ++i;
        if (i > last) break;
        size_t k = 1;
        char16_t c = 0;
        while (k < m && (c = LowerCaseTable[s[i + k]]) == p[k])
            ++k;
        if (k == m) {
            if (toSkip-- == 0) return static_cast<std::ptrdiff_t>(i + 1);
            // After a match that is skipped, the scan moves on by one unit, so overlapping
            // occurrences are counted.
            ++i;
        } else if (useTable && (c >= 256 || !((inPattern[c >> 6] >> (c & 63)) & 1))) {
            // No occurrence can start at or before the mismatching character.
            i += k + 1;
        } else {
            ++i;
        }
    }
    return 0;
}

std::ptrdiff_t LastPosText(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t start,
                           std::ptrdiff_t skip) {
    const size_t n = s.size();
    const size_t m = sub.size();
    if (m == 0 || n == 0 || m > n) return 0;
    const size_t from = StartOffset(start);
    size_t toSkip = skip <= 0 ? 0 : static_cast<size_t>(skip);
    // The last candidate offset is n - m. A start beyond it cannot fit the pattern.
    if (from > n - m) return 0;
    const TLoweredPattern pattern(sub);
    const char16_t* p = pattern.data();
    // The loop runs offsets from n - m down to from inclusive. Because of the post-decrement test,
    // it also stops cleanly when from is 0.
    for (size_t i = n - m + 1; i-- > from;) {
        if (LowerCaseTable[s[i]] != p[0]) continue;
        size_t k = 1;
        while (k < m && LowerCaseTable[s[i + k]] == p[k])
            ++k;
        // As in PosText, skip matches are passed over, but counted from the end of s.
        if (k == m && toSkip-- == 0) return static_cast<std::ptrdiff_t>(i + 1);
    }
    return 0;
}

std::ptrdiff_t PosTextWithin(std::u16string_view sub, std::u16string_view s, std::ptrdiff_t count,
                             std::ptrdiff_t start) {
    const size_t n = s.size();
    const size_t m = sub.size();
    // A count of zero or less gives an empty window, so the result is 0.
    if (m == 0 || m > n || count <= 0) return 0;
    const size_t from = StartOffset(start);
    if (from > n - m) return 0;
    const size_t lastFit = n - m;
    const size_t span = static_cast<size_t>(count) - 1;
    // The window is clamped to the last offset where sub fits. For example, with n = 10, m = 3,
    // start 2 and count 4: from is 1, lastFit is 7 and span is 3, so offsets 1 to 4 (positions 2
    // to 5) are tried.
    const size_t last = span >= lastFit - from ? lastFit : from + span;
    for (size_t i = from; i <= last; ++i)
        if (EqualAt(s, i, sub)) return static_cast<std::ptrdiff_t>(i + 1);
    return 0;
}

std::ptrdiff_t CountCharText(char16_t c, std::u16string_view s) {
    // Both the character and each unit of s are lowered, so 'A' also counts 'a'.
    const char16_t lc = LowerCaseTable[c];
    std::ptrdiff_t count = 0;
    for (char16_t x : s)
        count += LowerCaseTable[x] == lc;
    return count;
}

} // namespace kw
