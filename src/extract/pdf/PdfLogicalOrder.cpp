// Visual-to-logical reordering of one drawn line: a reduced form of the bidirectional
// algorithm's level resolution, then its reversal rule, which undoes itself.
#include "extract/pdf/PdfLogicalOrder.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace kw::pdf {

namespace {

enum TBidiClass : std::uint8_t { bcNeutral, bcLeft, bcRight, bcNumber, bcMark };

struct TBidiRange {
    char16_t First;
    TBidiClass Class;
};

#include "extract/pdf/PdfBidiClasses.inc"

TBidiClass ClassOf(char16_t c) {
    auto it = std::upper_bound(std::begin(BidiRanges), std::end(BidiRanges), c,
                               [](char16_t v, const TBidiRange& r) { return v < r.First; });
    return it == std::begin(BidiRanges) ? bcNeutral : std::prev(it)->Class;
}

} // namespace

bool HasRightToLeft(std::u16string_view Text) {
    for (char16_t c : Text)
        if (c >= 0x0590 && ClassOf(c) == bcRight) return true;
    return false;
}

bool IsNonSpacingMark(char16_t C) {
    return C >= 0x0300 && ClassOf(C) == bcMark;
}

std::u16string VisualToLogical(std::u16string_view Line) {
    const std::size_t n = Line.size();
    std::vector<TBidiClass> cls(n);
    std::size_t left = 0, right = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cls[i] = ClassOf(Line[i]);
        left += cls[i] == bcLeft;
        right += cls[i] == bcRight;
    }
    if (!right) return std::u16string(Line);
    const bool rtl = right >= left;
    const TBidiClass base = rtl ? bcRight : bcLeft;

    // Shaping engines lay a right-to-left cluster out mark first, so a mark belongs to the glyph
    // on its right; a mark at the right end of the line takes the one on its left.
    for (std::size_t i = n; i-- > 0;)
        if (cls[i] == bcMark) cls[i] = i + 1 < n ? cls[i + 1] : bcNeutral;
    for (std::size_t i = 0; i < n; ++i)
        if (cls[i] == bcMark) cls[i] = i > 0 ? cls[i - 1] : bcNeutral;

    // The nearest strong direction on each side of every position; the line's own direction
    // stands beyond its ends.
    std::vector<TBidiClass> before(n), after(n);
    TBidiClass last = base;
    for (std::size_t i = 0; i < n; ++i) {
        before[i] = last;
        if (cls[i] == bcLeft || cls[i] == bcRight) last = cls[i];
    }
    last = base;
    for (std::size_t i = n; i-- > 0;) {
        after[i] = last;
        if (cls[i] == bcLeft || cls[i] == bcRight) last = cls[i];
    }

    std::vector<std::uint8_t> level(n);
    for (std::size_t i = 0; i < n; ++i) {
        switch (cls[i]) {
        case bcLeft:
            level[i] = rtl ? 2 : 0;
            break;
        case bcRight:
            level[i] = 1;
            break;
        case bcNumber:
            // In a left-to-right line a number reads left to right with the text around it unless
            // it stands inside a right-to-left run.
            level[i] = rtl || (before[i] == bcRight && after[i] == bcRight) ? 2 : 0;
            break;
        default: {
            // Blanks and punctuation between two runs of one direction take that direction; at
            // a change of direction they take the line's. Numbers are transparent here.
            const TBidiClass l = before[i], r = after[i];
            if (l == r)
                level[i] = l == bcRight ? 1 : (rtl ? 2 : 0);
            else
                level[i] = rtl ? 1 : 0;
        }
        }
    }

    std::u16string out(Line);
    for (std::uint8_t lv = 2; lv >= 1; --lv) {
        std::size_t i = 0;
        while (i < n) {
            if (level[i] < lv) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < n && level[j] >= lv)
                ++j;
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i),
                         out.begin() + static_cast<std::ptrdiff_t>(j));
            std::reverse(level.begin() + static_cast<std::ptrdiff_t>(i),
                         level.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return out;
}

} // namespace kw::pdf
