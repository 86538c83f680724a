// A quick pass over a text for the engine's word terms, before the engine folds and matches all
// of it: a file's text mostly holds no term at all, and then one look for each term's rarest
// character, with the terms checked only where that character stands, gives the same answer at
// a fraction of the cost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kw {

enum TPrefilterVerdict : std::uint8_t {
    pvAbsent,   // none of the terms looked for occurs
    pvPositive, // a search term occurs (the first one met)
    pvNegative, // an ignore term occurs
};

class TTextPrefilter {
public:
    // Positive and Negative are the word terms as the engine's word matcher gets them, that is
    // after the natural-search transforms; StripSpecial and FoldAccents are the transforms the
    // engine applies to a text before matching (Accents: accents folded). In AND mode (LogicOR false) with
    // search terms, only the search term that is cheapest to look for is looked for: without it the text
    // cannot match.
    TTextPrefilter(const std::vector<std::u16string>& Positive, const std::vector<std::u16string>& Negative,
                   bool LogicOR, bool StripSpecial, bool Accents);

    // False when looking for the terms would cost about as much as matching them (a term made of
    // separators only, or so many terms that most characters are someone's rarest); the engine
    // then matches every text in full.
    bool Usable() const { return FUsable; }

    // Whether a term looked for occurs in Text as the engine would see it: transformed, then
    // folded through the case table.
    TPrefilterVerdict Scan(std::u16string_view Text) const;

    // False when the text decoded from Bytes surely holds no term looked for, so that Scan would
    // give pvAbsent; true when it may, or when that cannot be told from the bytes alone. Utf8:
    // the bytes are read as UTF-8 (invalid bytes as U+FFFD); otherwise by a single-byte code page
    // that keeps ASCII as it is and turns every other byte into a unit at or above U+0080.
    bool MayOccurInBytes(std::string_view Bytes, bool Utf8) const;

private:
    struct TTerm {
        std::u16string Folded; // as the matcher compares it; a blank stands for a separator run
        std::size_t Needle;    // the position of its rarest character, or the first of its pair
        bool Negative;
        bool Paired = false;
    };
    // A block compare: units u with (u | Or) == Value.
    struct TCompare {
        char16_t Value;
        char16_t Or;
    };
    // Marks the image of any unit that transforms into a separator run.
    static constexpr char16_t kSeparator = 0xFFFF;

    // Two characters of a term at their distance, both found by one compare each.
    struct TPair {
        TCompare First, Second;
        std::size_t Distance;
    };
    // Bytes b with (b | Or) == Value; Usable false when the bytes cannot tell.
    struct TByteCompares {
        std::vector<std::pair<unsigned char, unsigned char>> List; // (Value, Or)
        std::vector<TPair> Pairs;                                  // ASCII values only
        bool Usable = false;
    };
    static TByteCompares MakeByteCompares(const bool (&Set)[256]);
    static bool AnyByte(const TByteCompares& Compares, std::string_view Bytes);

    bool IsNeedleUnit(char16_t u) const { return (FNeedleUnits[u >> 6] >> (u & 63)) & 1; }
    bool Verify(const TTerm& Term, std::u16string_view Text, std::size_t At) const;
    TPrefilterVerdict Candidate(std::u16string_view Text, std::size_t At) const;

    bool FUsable = true;
    bool FStrip;
    bool FHighNeedles = false; // some needle unit lies at or above U+0080
    const char16_t* FImage;    // per code unit: what the matcher compares it as (shared, read-only)
    std::vector<std::uint64_t> FNeedleUnits;
    std::vector<TCompare> FCompares;
    std::vector<TPair> FPairs;
    TByteCompares FUtf8Bytes, FSingleBytes;
    std::vector<TTerm> FTerms;
};

} // namespace kw
