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

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace kw
