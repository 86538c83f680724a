// Portable logical comparison. Characters are ranked through a table taken from the shell itself
// for Latin script, punctuation and currency signs (where file names differ most); other
// characters rank after those by their lower-case code unit.
#include "results/LogicalCompare.h"

#include "core/CaseFolding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// Sort units of the characters other than digits: their ranks renumbered without gaps from
// FirstCharUnit on, above the pad (0) and the digit-run mark (1) so that a key that has ended and
// a run of digits both sort before any character. Ranks run past 16 bits (LogicalRankMax + 1 + any
// code unit), but the 65,526 code units that are not digits share ranks (case pairs at least), so
// every unit fits. Digits inside a run are stored as their values: they only ever meet digits of a
// run of the same length.
constexpr char16_t NumberMark = 1;
constexpr char16_t FirstCharUnit = 2;
static_assert(LogicalSortKeyPad < NumberMark && NumberMark < FirstCharUnit);

struct TUnitTable {
    char16_t Unit[65536];
};

const TUnitTable& Units() {
    static const std::unique_ptr<const TUnitTable> table = [] {
        auto t = std::make_unique<TUnitTable>();
        constexpr unsigned maxRank = LogicalRankMax + 1u + 0xFFFFu;
        std::vector<unsigned> ranks(65536);
        std::vector<unsigned> dense(maxRank + 1, 0);
        for (unsigned c = 0; c < 65536; ++c)
            if (!IsDigit(static_cast<char16_t>(c))) {
                ranks[c] = LogicalCharRank(static_cast<char16_t>(c));
                dense[ranks[c]] = 1;
            }
        unsigned next = FirstCharUnit;
        for (unsigned& d : dense)
            if (d != 0) d = std::min(next++, 0xFFFFu);
        for (unsigned c = 0; c < 65536; ++c)
            t->Unit[c] = IsDigit(static_cast<char16_t>(c)) ? static_cast<char16_t>(c - u'0')
                                                           : static_cast<char16_t>(dense[ranks[c]]);
        return t;
    }();
    return *table;
}

// Writes one run of digits at Out and returns the end: the mark, the count of significant digits
// (one unit below 0xFFFF, else 0xFFFF and the count in four units, so that a longer run always
// has the larger count) and the significant digits. Leading zeros are dropped: "007" and "7" are
// the same number. Takes at most the run's length plus six units.
char16_t* WriteNumber(char16_t* Out, const char16_t* Digits, const char16_t* End) {
    while (Digits != End && *Digits == u'0')
        ++Digits;
    const auto count = static_cast<std::uint64_t>(End - Digits);
    *Out++ = NumberMark;
    if (count < 0xFFFF) {
        *Out++ = static_cast<char16_t>(count);
    } else {
        *Out++ = static_cast<char16_t>(0xFFFF);
        for (int shift = 48; shift >= 0; shift -= 16)
            *Out++ = static_cast<char16_t>((count >> shift) & 0xFFFF);
    }
    for (; Digits != End; ++Digits)
        *Out++ = static_cast<char16_t>(*Digits - u'0');
    return Out;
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
    // Every run of digits grows by two units at most (six past 65,534 digits), and runs lie at
    // least a character apart.
    Key.resize(start + 2 * Text.size() + 6);
    char16_t* out = Key.data() + start;
    const char16_t* p = Text.data();
    const char16_t* const end = p + Text.size();
    while (p != end) {
        if (!IsDigit(*p)) {
            *out++ = units.Unit[*p++];
            continue;
        }
        const char16_t* e = p + 1;
        while (e != end && IsDigit(*e))
            ++e;
        out = WriteNumber(out, p, e);
        p = e;
    }
    Key.resize(static_cast<std::size_t>(out - Key.data()));
}

std::u16string LogicalSortKey(const TLogicalKey& Parts) {
    // Room for the usual case, a few short numbers; longer keys grow once or twice.
    std::size_t size = Parts.Count > 0 ? static_cast<std::size_t>(Parts.Count - 1) : 0;
    for (int i = 0; i < Parts.Count; ++i)
        size += Parts.Parts[i].size();
    std::u16string key;
    key.reserve(size + 8);
    for (int i = 0; i < Parts.Count; ++i) {
        if (i > 0) key += Units().Unit[u':'];
        AppendLogicalSortKey(key, Parts.Parts[i]);
    }
    return key;
}

int CompareLogicalSortKeys(std::u16string_view a, std::u16string_view b) {
    // Keys of rows in one folder share long beginnings: those are passed four units at a time.
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t wa, wb;
        std::memcpy(&wa, a.data() + i, sizeof wa);
        std::memcpy(&wb, b.data() + i, sizeof wb);
        if (wa != wb) break;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace kw
