// The lemmatizer's built-in word list (inflected English forms and their base forms) and the
// read-only dictionary built from it once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// Exact, case-sensitive lookup of a word form; later insertions replace earlier ones.
class TLemmaDictionary {
public:
    TLemmaDictionary() = default;

    // Every built-in pair in list order, then the stop words, which map to the empty text.
    static TLemmaDictionary Build();

    // The dictionary of the built-in list, built on first use and shared read-only afterwards.
    static const TLemmaDictionary& Shared();

    void Add(std::u16string_view Form, std::u16string_view Base);
    std::optional<std::u16string_view> Find(std::u16string_view Form) const;
    std::size_t Size() const { return FEntries.size(); }

private:
    struct TEntry {
        std::uint32_t KeyPos, KeyLen, ValuePos, ValueLen;
    };

    std::u16string_view Key(const TEntry& e) const { return {FText.data() + e.KeyPos, e.KeyLen}; }
    std::size_t SlotOf(std::u16string_view Form) const;
    void Grow();

    std::u16string FText;
    std::vector<TEntry> FEntries;
    std::vector<std::uint32_t> FSlots; // entry index + 1; 0 = empty
};

// The built-in pairs in list order: numbers, English inflections, nationalities.
struct TLemmaPair {
    std::u16string Form;
    std::u16string Base;
};
std::vector<TLemmaPair> BuiltinLemmaPairs();

// The words the lemmatizer drops.
inline constexpr std::u16string_view LemStopWords[] = {u"a",   u"an", u"in", u"on",
                                                       u"the", u"of", u"at", u"for"};

// Letters and decimal digits; together with "-" they make up the lemmatizer's words.
bool IsLemmaWordChar(char16_t c);

} // namespace kw
