// Small text helpers the session's files share: memo lines, whole-number edits, digit grouping.
#pragma once

#include "core/SearchTypes.h"
#include "core/TextCompare.h"
#include "search/SearchPaths.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kw {

// The settings (config/SettingsText.h) have functions of these two names with another idea of
// white space; these stay inside each session file, so that a program using both still links.
namespace {

inline std::u16string JoinLines(const TStringList& Lines) {
    std::u16string out;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i) out += u"\r\n";
        out += Lines[i];
    }
    return out;
}

inline std::u16string TrimText(std::u16string_view s) {
    while (!s.empty() && IsWhiteSpaceChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhiteSpaceChar(s.back()))
        s.remove_suffix(1);
    return std::u16string(s);
}

} // namespace

// The memo after "trim its text and write it back": leading and trailing blank lines go, the first
// and last lines lose their outer blanks.
inline void TrimMemo(TStringList& Lines) {
    std::u16string t = TrimText(JoinLines(Lines));
    Lines.clear();
    if (t.empty()) return;
    std::size_t start = 0;
    for (;;) {
        const auto pos = t.find(u"\r\n", start);
        Lines.push_back(t.substr(start, pos == std::u16string::npos ? t.npos : pos - start));
        if (pos == std::u16string::npos) break;
        start = pos + 2;
    }
}

inline std::optional<long long> ReadInt(std::u16string_view Text) {
    const std::u16string t = TrimText(Text);
    if (t.empty() || t.size() > 18) return std::nullopt;
    std::size_t i = 0;
    bool neg = false;
    if (t[0] == u'-' || t[0] == u'+') {
        neg = t[0] == u'-';
        i = 1;
    }
    if (i >= t.size()) return std::nullopt;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
        v = v * 10 + (t[i] - u'0');
    }
    return neg ? -v : v;
}

inline std::u16string Thousands(std::uint64_t v) {
    std::u16string digits = IntToText(static_cast<long long>(v));
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), 1, u',');
    return digits;
}

inline long long RoundHalfEven(double x) {
    return static_cast<long long>(std::nearbyint(x));
}

} // namespace kw
