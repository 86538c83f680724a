// Portable logical comparison. Characters are ranked through a table taken from the shell itself
// for Latin script, punctuation and currency signs (where file names differ most); other
// characters rank after those by their lower-case code unit.
#include "results/LogicalCompare.h"

#include "core/CaseFolding.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace kw {

namespace {

#include "results/LogicalOrderData.inc"

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

unsigned TableRank(char16_t c, bool& Found) {
    Found = true;
    if (c >= 0x0001 && c <= 0x024F) return LogicalRank_0001[c - 0x0001];
    if (c >= 0x2000 && c <= 0x20CF) return LogicalRank_2000[c - 0x2000];
    Found = false;
    return 0;
}

// Reads a text as one sequence of code units; parts of a key are joined by ':'.
class TCursor {
public:
    explicit TCursor(std::u16string_view s) : FParts(&FSingle), FCount(1), FSingle(s) {}
    explicit TCursor(const TLogicalKey& k) : FParts(k.Parts), FCount(k.Count) {}
    TCursor(const TCursor&) = delete; // FParts may point into the cursor itself
    TCursor& operator=(const TCursor&) = delete;

    bool AtEnd() const { return FPart >= FCount || (FPart == FCount - 1 && FPos >= FParts[FPart].size()); }
    char16_t Peek() const {
        if (FPos < FParts[FPart].size()) return FParts[FPart][FPos];
        return u':'; // between two parts
    }
    void Next() {
        if (FPos < FParts[FPart].size()) {
            ++FPos;
        } else {
            ++FPart;
            FPos = 0;
        }
    }

private:
    const std::u16string_view* FParts;
    int FCount;
    std::u16string_view FSingle;
    int FPart = 0;
    std::size_t FPos = 0;
};

// Compares the digit runs at both cursors by value and moves both past them.
int CompareNumbers(TCursor& a, TCursor& b) {
    while (!a.AtEnd() && a.Peek() == u'0')
        a.Next();
    while (!b.AtEnd() && b.Peek() == u'0')
        b.Next();
    // Significant digits: the longer run is the larger number; equal lengths decide at the first
    // differing digit.
    int first = 0;
    for (;;) {
        const bool da = !a.AtEnd() && IsDigit(a.Peek());
        const bool db = !b.AtEnd() && IsDigit(b.Peek());
        if (!da || !db) {
            if (da) {
                while (!a.AtEnd() && IsDigit(a.Peek()))
                    a.Next();
                return 1;
            }
            if (db) {
                while (!b.AtEnd() && IsDigit(b.Peek()))
                    b.Next();
                return -1;
            }
            return first;
        }
        if (first == 0 && a.Peek() != b.Peek()) first = a.Peek() < b.Peek() ? -1 : 1;
        a.Next();
        b.Next();
    }
}

int Compare(TCursor& a, TCursor& b) {
    for (;;) {
        if (a.AtEnd()) return b.AtEnd() ? 0 : -1;
        if (b.AtEnd()) return 1;
        const char16_t ca = a.Peek(), cb = b.Peek();
        const bool da = IsDigit(ca), db = IsDigit(cb);
        if (da && db) {
            if (const int r = CompareNumbers(a, b); r != 0) return r;
            continue;
        }
        if (da) return -1;
        if (db) return 1;
        const unsigned ra = LogicalCharRank(ca), rb = LogicalCharRank(cb);
        if (ra != rb) return ra < rb ? -1 : 1;
        a.Next();
        b.Next();
    }
}

// Sort units: 0 to 9 for the digits, then 10 onwards for the other characters' ranks, renumbered
// without gaps. Ranks run past 16 bits (LogicalRankMax + 1 + any code unit), but the 65,526
// code units that are not digits have at most as many different ranks, so every unit fits.
constexpr char16_t DigitUnits = 10;

struct TUnitTable {
    char16_t Unit[65536];
};

const TUnitTable& Units() {
    static const std::unique_ptr<const TUnitTable> table = [] {
        auto t = std::make_unique<TUnitTable>();
        constexpr unsigned maxRank = LogicalRankMax + 1u + 0xFFFFu;
        std::vector<unsigned> ranks(65536);
        std::vector<char16_t> dense(maxRank + 1, 0);
        for (unsigned c = 0; c < 65536; ++c)
            if (!IsDigit(static_cast<char16_t>(c))) {
                ranks[c] = LogicalCharRank(static_cast<char16_t>(c));
                dense[ranks[c]] = 1;
            }
        unsigned next = DigitUnits;
        for (char16_t& d : dense)
            if (d != 0) d = static_cast<char16_t>(next++);
        for (unsigned c = 0; c < 65536; ++c)
            t->Unit[c] =
                IsDigit(static_cast<char16_t>(c)) ? static_cast<char16_t>(c - u'0') : dense[ranks[c]];
        return t;
    }();
    return *table;
}

bool IsDigitUnit(char16_t u) {
    return u < DigitUnits;
}

} // namespace

unsigned LogicalCharRank(char16_t c) {
    if (IsDigit(c)) return 0;
    bool found;
    if (const unsigned r = TableRank(c, found); found) return r;
    const char16_t lower = LowerChar(c);
    if (const unsigned r = TableRank(lower, found); found) return r;
    return LogicalRankMax + 1u + lower;
}

int LogicalCompare(std::u16string_view a, std::u16string_view b) {
    TCursor ca(a), cb(b);
    return Compare(ca, cb);
}

int LogicalCompare(const TLogicalKey& a, const TLogicalKey& b) {
    TCursor ca(a), cb(b);
    return Compare(ca, cb);
}

void AppendLogicalSortKey(std::u16string& Key, std::u16string_view Text) {
    const TUnitTable& units = Units();
    const std::size_t start = Key.size();
    Key.resize(start + Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i)
        Key[start + i] = units.Unit[Text[i]];
}

std::u16string LogicalSortKey(const TLogicalKey& Parts) {
    std::size_t size = Parts.Count > 0 ? static_cast<std::size_t>(Parts.Count - 1) : 0;
    for (int i = 0; i < Parts.Count; ++i)
        size += Parts.Parts[i].size();
    std::u16string key;
    key.reserve(size);
    for (int i = 0; i < Parts.Count; ++i) {
        if (i > 0) key += Units().Unit[u':'];
        AppendLogicalSortKey(key, Parts.Parts[i]);
    }
    return key;
}

int CompareLogicalSortKeys(std::u16string_view a, std::u16string_view b) {
    const std::size_t na = a.size(), nb = b.size();
    std::size_t i = 0, j = 0; // where both keys stand; everything before compared equal
    for (;;) {
        const std::size_t n = std::min(na - i, nb - j);
        const std::size_t k = static_cast<std::size_t>(
            std::mismatch(a.data() + i, a.data() + i + n, b.data() + j).first - (a.data() + i));
        const std::size_t p = i + k, q = j + k;
        const bool da = p < na && IsDigitUnit(a[p]), db = q < nb && IsDigitUnit(b[q]);
        if (!da && !db) {
            // Digit runs that end here are the same text on both sides, so the same number.
            if (p == na) return q == nb ? 0 : -1;
            if (q == nb) return 1;
            return a[p] < b[q] ? -1 : 1;
        }
        // A digit where the keys differ: the difference lies in a number, which may have begun
        // before (the same digits on both sides).
        std::size_t s = k;
        while (s > 0 && IsDigitUnit(a[i + s - 1]))
            --s;
        if (s == k && !(da && db)) {
            // A number on one side only: it sorts before any other character, after the end.
            if (!da) return p == na ? -1 : 1;
            return q == nb ? 1 : -1;
        }
        std::size_t za = i + s, zb = j + s;
        while (za < na && a[za] == 0)
            ++za;
        while (zb < nb && b[zb] == 0)
            ++zb;
        std::size_t ea = za, eb = zb;
        while (ea < na && IsDigitUnit(a[ea]))
            ++ea;
        while (eb < nb && IsDigitUnit(b[eb]))
            ++eb;
        // More significant digits is the larger number; as many decide at the first that differs.
        if (ea - za != eb - zb) return ea - za < eb - zb ? -1 : 1;
        const auto diff = std::mismatch(a.data() + za, a.data() + ea, b.data() + zb);
        if (diff.first != a.data() + ea) return *diff.first < *diff.second ? -1 : 1;
        i = ea;
        j = eb;
    }
}

} // namespace kw
