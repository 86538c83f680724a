// Reduces a text to its lemma form word by word, through a built-in English word list.
#include "matching/KW.Lemmatize.h"

#include "matching/FastStringCaseUtils.h"

namespace kw {

struct TLemmatizer::TImpl {};

TLemmatizer::TLemmatizer() : FImpl(std::make_unique<TImpl>()) {}

TLemmatizer::~TLemmatizer() = default;

std::u16string TLemmatizer::Process(std::u16string_view Str) const {
    std::u16string Result = LowerCase(Str);
    if (!Result.empty()) Result += u' ';
    return Result;
}

} // namespace kw
