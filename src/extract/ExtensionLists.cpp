// Extension lists as the user types them.
#include "extract/ExtensionLists.h"

#include <algorithm>

#include "core/CaseFolding.h"
#include "core/TextCompare.h"

namespace kw {

namespace {

// Every character at or below the space, control characters included, separates two entries.
bool IsBlank(char16_t c) {
    return c <= u' ';
}

} // namespace

std::vector<std::u16string> ParseExtensionList(std::u16string_view Text) {
    std::vector<std::u16string> r;
    // Trimming before the cut makes the 666 characters count from the first non-blank.
    Text = TrimBlanks(Text);
    Text = Text.substr(0, std::min<size_t>(Text.size(), 666));
    auto add = [&r](std::u16string_view piece) {
        piece = TrimBlanks(piece);
        // Any run of leading "*" and "." is removed: "*.*.txt" gives "txt", and "*." gives
        // nothing.
        while (!piece.empty() && (piece.front() == u'*' || piece.front() == u'.'))
            piece.remove_prefix(1);
        if (!piece.empty()) r.emplace_back(piece);
    };
    size_t start = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i];
        // Two separators in a row leave an empty piece, which add drops.
        if (IsBlank(c) || c == u',' || c == u';' || c == u'|') {
            add(Text.substr(start, i - start));
            start = i + 1;
        }
    }
    add(Text.substr(start));
    return r;
}

bool ListContainsText(const std::vector<std::u16string>& List, std::u16string_view Item) {
    for (const auto& s : List) {
        // Characters are lowered one at a time, so only entries of Item's length can match.
        if (s.size() != Item.size()) continue;
        size_t k = 0;
        while (k < s.size() && LowerChar(s[k]) == LowerChar(Item[k]))
            ++k;
        if (k == s.size()) return true;
    }
    return false;
}

} // namespace kw
