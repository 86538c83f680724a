// File-name masks: "*" any run, "?" one character, "[a-z]" / "[!abc]" one character of a set;
// the mask covers the whole subject; ASCII letters compare without case, other characters exactly.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// A mask with an unclosed or empty set, a range without a first character or more than
// MaxMaskStars stars. what() says which, in English.
class EMaskError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMask {
public:
    static constexpr int MaxMaskStars = 30;

    explicit TMask(std::u16string_view Mask); // throws EMaskError
    bool Matches(std::u16string_view Subject) const;

private:
    enum TTokenKind : unsigned char { tkChar, tkAny, tkStar, tkSet };
    struct TToken {
        TTokenKind Kind;
        bool Negated = false;
        char16_t Ch = 0;       // tkChar
        std::size_t First = 0; // tkSet: range pairs [First, First + Count) in FRanges
        std::size_t Count = 0;
    };
    bool TokenMatches(const TToken& t, char16_t c) const;
    bool InSet(const TToken& t, char16_t c) const;

    std::vector<TToken> FTokens;
    std::vector<char16_t> FRanges; // pairs lo, hi
};

// Convenience for callers that treat an invalid mask as matching nothing.
bool MatchesMask(std::u16string_view Subject, std::u16string_view Mask);

} // namespace kw
