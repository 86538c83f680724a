// Reduces a text to its lemma form word by word, through a built-in English word list.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kw {

class TLemmatizer {
public:
    TLemmatizer();
    ~TLemmatizer();
    TLemmatizer(const TLemmatizer&) = delete;
    TLemmatizer& operator=(const TLemmatizer&) = delete;

    // The words of Str lower-cased and replaced by their lemmas, each followed by one blank.
    std::u16string Process(std::u16string_view Str) const;

    // Maintenance, never called by a search: turns a UTF-8 word list with lines "base,form" into
    // entries of the built-in list's encoding. The file variant writes InputFilename + ".output"
    // and returns false when either file cannot be read or written.
    static std::string CreateBuiltinDataText(std::string_view Utf8Lines);
    static bool CreateBuiltinData(const std::u16string& InputFilename);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace kw
