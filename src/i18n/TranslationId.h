// Translation IDs: the short identifier under which a language's text for one key name is stored.
// The derivation is fixed: the built-in language data and the suite's language files were written
// with these IDs, so every step (hash, alphabet, position table) must stay exactly as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kw {

// The 56 characters an ID is made of.
inline constexpr std::u16string_view TranslationIdAlphabet =
    u"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuwv0123456789";

// Byte-wise MurmurHash2 variant over the text's bytes (each UTF-16 code unit below 256 is one byte;
// key names are ASCII).
std::uint32_t TranslationHash(std::u16string_view Text);

// Four characters of the alphabet from a text; "x" for the empty text.
std::u16string TranslationIdPart(std::u16string_view Text);

// The 12-character ID of a key name (the part of a key after "Kwensa."); blanks, controls and
// letter case around and in the name do not matter.
std::u16string TranslationIdOf(std::u16string_view KeyName);

// Key name as it trims and lower-cases before hashing.
std::u16string NormaliseKeyName(std::u16string_view KeyName);

// Normalised key name -> ID. A pure speed-up: IDs never change for a name.
class TTranslationIdCache {
public:
    std::u16string TranslationId(std::u16string_view KeyName);
    void Clear() { FIds.clear(); }
    std::size_t Size() const { return FIds.size(); }

private:
    std::unordered_map<std::u16string, std::u16string> FIds;
};

} // namespace kw
