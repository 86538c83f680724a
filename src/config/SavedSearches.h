// Saved searches: named snapshots of the search form kept in the settings file as numbered records
// ("SavedSearch_Data_" + slot + suffix, slots scanned up to "SavedSearch_Count"). A deleted record
// only loses its name, so a later save reuses the lowest free slot.
#pragma once

#include "config/ConfigMessages.h"
#include "config/SettingsCatalogue.h"
#include "config/SettingsFile.h"
#include "core/SearchForm.h"

#include <string>
#include <vector>

namespace kw {

inline constexpr std::size_t SavedNameMinLength = 4;
inline constexpr std::size_t SavedNameMaxLength = 99;

struct TSavedSearchEntry {
    int Slot = 0;
    std::u16string Name;
};

enum TSavedSearchSaveResult : unsigned char {
    ssrSaved,
    ssrDuplicate,   // MsgDuplicateSavedSearch; nothing written
    ssrBadName,     // fewer than 4 or more than 99 characters; nothing written
    ssrWriteFailed, // the settings file reported the failure itself
};

// Whether a name has 4 to 99 characters (UTF-16 code units, as the name box counts them).
bool ValidSavedSearchName(std::u16string_view Name);

class TSavedSearches {
public:
    explicit TSavedSearches(TSettingsFile& File) : FFile(File) {}

    // The names in slot order (the list box's entries).
    std::vector<TSavedSearchEntry> SavedSearch_Load();
    // The slot whose name equals Desc ignoring case, or -1.
    int SavedSearch_Search(std::u16string_view Desc);
    TSavedSearchSaveResult SavedSearch_Save(std::u16string_view Desc, const TSearchForm& Form);
    // Fills the catalogue's form from the named record; false when there is none. An empty
    // start-path or exclude text takes the defaults that fit the loaded kinds.
    bool SavedSearch_LoadInto(std::u16string_view Desc, TSettingsCatalogue& Catalogue);
    // Blanks the record's name; false when there is none.
    bool SavedSearch_Delete(std::u16string_view Desc);

    // The suggestion of the name prompt: the first line of the search box, trimmed.
    static std::u16string SuggestedName(const TSearchForm& Form);

private:
    // Slots worth scanning: the stored count, but never beyond the last slot that has a name key,
    // so a damaged count cannot make listing run for ever.
    int ScanLimit(TSettingsSnapshot& S);
    TSettingsFile& FFile;
};

std::u16string SavedSearchKey(int Slot, std::u16string_view Suffix);

} // namespace kw
