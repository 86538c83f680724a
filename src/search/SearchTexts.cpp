// Parameter filling for the search texts.
#include "search/SearchTexts.h"

#include <string>

namespace kw {

// Each tag is replaced wherever it occurs, and the search resumes past the inserted text. A later
// tag inside an earlier argument is still replaced. For example, "{1} of {2}" with "5" and "9"
// gives "5 of 9".
std::u16string FormatText(std::u16string_view Text, std::initializer_list<std::u16string_view> Args) {
    std::u16string out(Text);
    int n = 1;
    for (auto a : Args) {
        std::u16string tag(1, u'{');
        tag += IntToText(n++);
        tag.push_back(u'}');
        std::size_t pos = 0;
        while ((pos = out.find(tag, pos)) != std::u16string::npos) {
            out.replace(pos, tag.size(), a);
            pos += a.size();
        }
    }
    return out;
}

// std::to_string gives only ASCII digits and "-", so widening each char is exact.
std::u16string IntToText(long long Value) {
    const std::string s = std::to_string(Value);
    return std::u16string(s.begin(), s.end());
}

} // namespace kw
