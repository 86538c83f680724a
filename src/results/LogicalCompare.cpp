// Portable logical comparison. Characters are ranked through a table taken from the shell itself
// for Latin script, punctuation and currency signs (where file names differ most); other
// characters rank after those by their lower-case code unit.
#include "results/LogicalCompare.h"

#include "core/CaseFolding.h"

#include <cstdint>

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

} // namespace kw
