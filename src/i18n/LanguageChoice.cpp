// The console program's choice of language.
#include "i18n/LanguageChoice.h"

#include "core/TextCompare.h"

#include <algorithm>

namespace kw {

// The first pass finds the longest identifier and the second pads every identifier to that width
// plus two, so each entry starts after 21 characters, the length of "Chinese_Traditional" plus
// two.
std::u16string LanguageListText() {
    std::size_t width = 0;
    for (const TLanguage& l : Languages())
        width = std::max(width, l.Identifier.size());
    std::u16string out;
    for (const TLanguage& l : Languages()) {
        out += l.Identifier;
        out.append(width + 2 - l.Identifier.size(), u' ');
        out += LanguageListEntry(l) + u"\n";
    }
    return out;
}

// "list" is tested first, so it never counts as a language. An unknown identifier still loads the
// stored language before Translate runs, so the refusal appears in that language.
TLanguageChoice ChooseConsoleLanguage(TTranslator& T, const std::optional<std::u16string>& Requested,
                                      const TStoredLanguage& Stored, std::u16string& Text) {
    Text.clear();
    if (Requested && SameText(*Requested, u"list")) {
        Text = LanguageListText();
        return lcListed;
    }
    const int index = Requested ? FindLanguage(*Requested) : -1;
    if (index >= 0) {
        T.LoadBuiltInTranslation(Languages()[static_cast<std::size_t>(index)].Identifier);
        return lcLoaded;
    }
    // Reached with no request or an unknown one; both load the stored settings.
    T.InitTranslations(Stored.SuiteMode, Stored.Translation, Stored.SuiteDir);
    if (!Requested) return lcLoaded;
    Text = T.Translate(u"Unknown language: \"{1}\". --lang=list shows the languages.",
                       "Kwensa.cli-unknown-language", {*Requested});
    return lcUnknown;
}

} // namespace kw
