// The translation lookup every user-visible text goes through: an English text and its key
// ("Kwensa." + name) come in, the active language's text (or the English one) comes out, with its
// parameters filled and its line breaks expanded. One language is loaded at a time, from the data
// built into the program or, inside the tool suite, from the suite's own language file.
#pragma once

#include "i18n/TranslationId.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kw {

struct TLanguage {
    std::u16string_view EnglishName;
    std::u16string_view NativeName;
    // The English name with "_" for every space: the section name and the stored setting.
    std::u16string_view Identifier;
};

inline constexpr std::size_t LanguageCount = 29;
inline constexpr int EnglishLanguageIndex = 5;

// The built-in languages in list order.
const std::array<TLanguage, LanguageCount>& Languages();
// "German - Deutsch".
std::u16string LanguageListEntry(const TLanguage& Language);
// Index of the language whose identifier equals Identifier ignoring case; -1 when none does.
int FindLanguage(std::u16string_view Identifier);
// The identifier a list entry stands for: its text up to the first "-", trimmed, blanks as "_".
std::u16string LanguageIdentifierFromEntry(std::u16string_view Entry);

// What the start-up step tells the window: whether to show the language list and which entry to
// select (-1 with the list hidden).
struct TTranslationStart {
    bool ShowLanguageList = false;
    int SelectedIndex = -1;
};

// The two tables and the name of the loaded built-in language. Main thread only: Translate gives
// the responsiveness pump its turn, so callers must tolerate window events in between.
class TTranslator {
public:
    TTranslator();
    // A translator over other built-in data (base64 of the UTF-8 sections), for tests.
    explicit TTranslator(std::string_view BuiltInBase64);

    // Both forms of the lookup. With a single parameter, an empty one counts as no parameter, so a
    // "{1}" in the text stays as it is.
    std::u16string Translate(std::u16string_view English, std::string_view Key,
                             std::initializer_list<std::u16string_view> Params = {});
    std::u16string Translate(std::u16string_view English, std::string_view Key, std::u16string_view Param);

    std::u16string TranslationId(std::u16string_view KeyName) { return FIdCache.TranslationId(KeyName); }

    // Adds the "ID=text" lines that follow the line starting with Header (ignoring case and
    // surrounding blanks) up to the first empty line or "[" line. The first text of an ID stays.
    void ParseTranslationSection(const std::vector<std::u16string>& Lines, std::u16string_view Header);

    // Loads one section of the built-in data. True when the section was found and loaded, so the
    // window must re-apply its captions; false when Identifier is already loaded or unknown (an
    // unknown one leaves the table empty and every text in English).
    bool LoadBuiltInTranslation(std::u16string_view Identifier);

    // Loads the suite's language file from SuiteDir ("Settings\Translation.dat" names a file in
    // "Translations\"). True when a table was loaded.
    bool LoadSuiteTranslation(const std::filesystem::path& SuiteDir);

    // The non-window part of the start-up step: in the suite's mode the suite's file, otherwise
    // the stored "Translation" setting (empty means English).
    TTranslationStart InitTranslations(bool SuiteMode, std::u16string_view StoredTranslation,
                                       const std::filesystem::path& SuiteDir);

    const std::u16string& CurrentTranslation() const { return FCurrentTranslation; }
    // The active language's text under an ID; nullptr when it has none.
    const std::u16string* Lookup(std::u16string_view Id) const;
    std::size_t TableSize() const { return FTable.size(); }
    std::size_t IdCacheSize() const { return FIdCache.Size(); }

    // Called at the start of every lookup; the program installs the responsiveness pump here.
    void SetPump(std::function<void()> Pump) { FPump = std::move(Pump); }

private:
    std::u16string LookupText(std::u16string_view English, std::string_view Key);

    std::string_view FBuiltInBase64;
    std::unordered_map<std::u16string, std::u16string> FTable;
    TTranslationIdCache FIdCache;
    std::u16string FCurrentTranslation;
    std::function<void()> FPump;
};

// The program's translator.
TTranslator& Translations();

std::u16string Translate(std::u16string_view English, std::string_view Key,
                         std::initializer_list<std::u16string_view> Params = {});
std::u16string Translate(std::u16string_view English, std::string_view Key, std::u16string_view Param);

} // namespace kw
