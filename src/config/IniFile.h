// The settings file's INI format, read and rewritten without losing anything we did not write:
// other sections, unknown keys, comments, odd lines, line order, line endings and the encoding.
// Names of sections and keys compare case-insensitively, as the Windows profile functions do; the
// first of duplicate sections or keys is the one read and changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kw {

enum TIniEncoding : unsigned char {
    ieUtf8,        // no byte-order mark (also pure ASCII)
    ieUtf8Bom,     // what new files get
    ieUtf16LE,     // with byte-order mark
    ieWindows1252, // any byte sequence that is not UTF-8
};

class TIniDocument {
public:
    // An empty document (a file that does not exist yet): UTF-8 with BOM, CR LF.
    TIniDocument();
    // Never fails: every byte sequence reads as some text.
    static TIniDocument Parse(std::span<const std::uint8_t> Bytes);
    std::vector<std::uint8_t> Serialize() const;

    std::optional<std::u16string> Get(std::u16string_view Section, std::u16string_view Name) const;
    // Replaces the first occurrence of the key or adds it at the end of the section (a new section
    // goes at the end of the file). CR, LF and NUL in the name or value become blanks, so a value
    // never adds lines.
    void Set(std::u16string_view Section, std::u16string_view Name, std::u16string_view Value);
    // Every key of the section in file order, as written (first occurrence only).
    void ForEachKey(std::u16string_view Section,
                    const std::function<void(std::u16string_view Name, std::u16string_view Value)>& F) const;

    TIniEncoding Encoding() const { return FEncoding; }

private:
    struct TLine {
        std::u16string Text;
        int Section = -1;       // index into FSections of the section the line belongs to; -1 before any
        std::size_t KeyEnd = 0; // for a key line: length of the trimmed name; 0 otherwise
    };
    void Reindex() const;
    std::u16string KeyOf(const TLine& L) const;
    std::u16string_view ValueOf(const TLine& L) const;

    std::vector<TLine> FLines;
    std::vector<std::u16string> FSections; // lower-cased names, in order of appearance
    TIniEncoding FEncoding = ieUtf8Bom;
    std::u16string FNewLine = u"\r\n";
    bool FFinalNewLine = true;

    // Lower-cased "section\nkey" -> line of the first occurrence; rebuilt after lines move.
    mutable std::unordered_map<std::u16string, std::size_t> FIndex;
    mutable std::unordered_map<std::u16string, std::size_t> FSectionEnd; // lower name -> line after
    mutable bool FIndexValid = false;
};

} // namespace kw
