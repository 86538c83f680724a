// Saved-search records: listing, lookup, save, load into the form and delete.
#include "config/SavedSearches.h"

#include "config/SettingsText.h"
#include "core/FormFields.h"
#include "core/TextCompare.h"

#include <algorithm>

namespace kw {

namespace {

constexpr std::u16string_view RecordPrefix = u"SavedSearch_Data_";

std::u16string Decimal(std::int64_t v) {
    const std::string s = std::to_string(v);
    return {s.begin(), s.end()};
}

// The slot number of a "SavedSearch_Data_<n>_Desc" key, or -1.
std::int64_t DescSlot(std::u16string_view Name) {
    // The length test requires at least one character between the prefix and "_Desc". For example,
    // "SavedSearch_Data_12_Desc" gives the digits "12" and slot 12. At most nine digits are
    // accepted, so a slot stays below 10^9 and fits the int that ScanLimit and SavedSearch_Save
    // turn it into.
    if (Name.size() <= RecordPrefix.size() + 5 || !StartsText(RecordPrefix, Name) ||
        !EndsText(u"_Desc", Name))
        return -1;
    const std::u16string_view digits =
        Name.substr(RecordPrefix.size(), Name.size() - RecordPrefix.size() - 5);
    if (digits.empty() || digits.size() > 9) return -1;
    std::int64_t n = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

bool NameMatches(std::u16string_view A, std::u16string_view B) {
    // Both names must have the same number of UTF-16 code units as well as compare equal by
    // SameText.
    return A.size() == B.size() && SameText(A, B);
}

} // namespace

std::u16string SavedSearchKey(int Slot, std::u16string_view Suffix) {
    return std::u16string(RecordPrefix) + Decimal(Slot) + std::u16string(Suffix);
}

bool ValidSavedSearchName(std::u16string_view Name) {
    return Name.size() >= SavedNameMinLength && Name.size() <= SavedNameMaxLength;
}

std::u16string TSavedSearches::SuggestedName(const TSearchForm& Form) {
    return Form.memSearch.empty() ? std::u16string() : TrimSetting(Form.memSearch.front());
}

// The count is clamped between 0 and the highest name slot plus one. For example, a stored count
// of 50 with names up to slot 6 gives 7, and a negative count gives 0. With no name keys at all,
// last stays -1 and the limit is 0.
int TSavedSearches::ScanLimit(TSettingsSnapshot& S) {
    std::int64_t count = S.Setting_Load(u"SavedSearch_Count", 0);
    std::int64_t last = -1;
    S.ForEachName([&](std::u16string_view Name) { last = std::max(last, DescSlot(Name)); });
    count = std::clamp<std::int64_t>(count, 0, last + 1);
    return int(count);
}

// A slot whose trimmed name is blank or missing (a deleted record) is skipped, so the listed slots
// can have gaps. The name is decoded after trimming.
std::vector<TSavedSearchEntry> TSavedSearches::SavedSearch_Load() {
    TSettingsSnapshot s = FFile.Snapshot();
    std::vector<TSavedSearchEntry> out;
    const int count = ScanLimit(s);
    for (int n = 0; n < count; ++n) {
        const std::u16string desc = TrimSetting(s.Setting_Load(SavedSearchKey(n, u"_Desc"), u""));
        if (!desc.empty()) out.push_back({n, Setting_DecodeText(desc)});
    }
    return out;
}

int TSavedSearches::SavedSearch_Search(std::u16string_view Desc) {
    // Each call lists from a fresh snapshot, so a name saved a moment earlier is found.
    for (const TSavedSearchEntry& e : SavedSearch_Load())
        if (NameMatches(e.Name, Desc)) return e.Slot;
    return -1;
}

TSavedSearchSaveResult TSavedSearches::SavedSearch_Save(std::u16string_view Desc, const TSearchForm& F) {
    // Both checks run before the snapshot is taken; nothing is written when either fails.
    if (!ValidSavedSearchName(Desc)) return ssrBadName;
    if (SavedSearch_Search(Desc) >= 0) return ssrDuplicate;

    TSettingsSnapshot s = FFile.Snapshot();
    const std::int64_t stored = std::max<std::int64_t>(s.Setting_Load(u"SavedSearch_Count", 0), 0);
    std::int64_t last = -1;
    s.ForEachName([&](std::u16string_view Name) { last = std::max(last, DescSlot(Name)); });
    // The lowest slot whose name reads empty; slots past the last name key are all free.
    int slot = 0;
    // For example, with names in slots 0, 1 and 3 and slot 2 blank, the result is 2. With slots 0
    // to 3 all named, the loop stops at 4, which is last + 1.
    while (slot <= last && !TrimSetting(s.Setting_Load(SavedSearchKey(slot, u"_Desc"), u"")).empty())
        ++slot;

    // Options that are off still write their dependent keys (with the defaults), so a reused slot
    // keeps nothing of its earlier record; the name goes last, so a record that was not written
    // whole never lists.
    TSettingsBatch b;
    auto key = [slot](std::u16string_view Suffix) { return SavedSearchKey(slot, Suffix); };
    const TSearchForm& initial = InitialForm();
    for (const TFormField* f : RecordFields()) {
        // A field without the save-gated flag is always written from the form.
        const bool active = !f->Has(frRecordSaveGated) || FormFieldActive(F, *f);
        switch (f->Kind) {
        case ffFlag:
            b.Add(key(f->RecordKey), active ? F.*(f->Flag) : initial.*(f->Flag));
            break;
        case ffText:
        case ffNumber:
            // An inactive text or number writes RecordDefault when it is set, and otherwise the
            // initial form's value.
            if (!active)
                b.Add(key(f->RecordKey),
                      f->RecordDefault.empty() ? std::u16string_view(initial.*(f->Text)) : f->RecordDefault);
            else
                b.Add(key(f->RecordKey), f->Has(frTrimmed) ? TrimSetting(F.*(f->Text)) : F.*(f->Text));
            break;
        case ffLines:
            // Memo lines are written encoded whether or not their field is active.
            b.Add(key(f->RecordKey), Setting_EncodeText(JoinMemoLines(F.*(f->Lines))));
            break;
        case ffSizeMode:
            b.Add(key(f->RecordKey), SizeModeCode(F, *f));
            break;
        }
    }
    // The count only grows. Reusing slot 2 with a stored count of 5 keeps 5; a new slot 7 gives 8.
    b.Add(u"SavedSearch_Count", std::max<std::int64_t>(stored, slot + 1));
    b.Add(key(u"_Desc"), Setting_EncodeText(Desc));
    // The name, added last, is passed in the same batch as the record it names.
    return FFile.Settings_Write(b) ? ssrSaved : ssrWriteFailed;
}

bool TSavedSearches::SavedSearch_LoadInto(std::u16string_view Desc, TSettingsCatalogue& Catalogue) {
    // The lookup and the read below use separate snapshots.
    const int slot = SavedSearch_Search(Desc);
    if (slot < 0) return false;
    TSearchForm& F = Catalogue.Form();
    TSettingsSnapshot r = FFile.Snapshot();
    auto text = [&](std::u16string_view Suffix, std::u16string_view Default) {
        return r.Setting_Load(SavedSearchKey(slot, Suffix), Default);
    };
    const TSearchForm& initial = InitialForm();
    auto load = [&](const TFormField& f) {
        switch (f.Kind) {
        case ffFlag:
            // A missing or unreadable box falls back to the initial form's value.
            F.*(f.Flag) = r.LoadBool(SavedSearchKey(slot, f.RecordKey), initial.*(f.Flag));
            break;
        case ffText:
        case ffNumber: {
            const std::u16string v =
                text(f.RecordKey,
                     f.RecordDefault.empty() ? std::u16string_view(initial.*(f.Text)) : f.RecordDefault);
            F.*(f.Text) = f.Has(frTrimmed) ? TrimSetting(v) : v;
            break;
        }
        case ffLines: {
            const std::u16string v = Setting_DecodeText(text(f.RecordKey, u""));
            // A missing memo reads as an empty text, and the form then gets whatever SplitLines
            // makes of it.
            F.*(f.Lines) = SplitLines(f.Has(frRecordReadTrimmed) ? TrimSetting(v) : v);
            break;
        }
        case ffSizeMode:
            SetSizeMode(F, f, r.Setting_Load(SavedSearchKey(slot, f.RecordKey), 0));
            break;
        }
    };
    // The boxes first, then the values that depend on them, taken only while their box, as just
    // loaded, is on; a box that is off leaves the form's value as it was.
    const std::vector<const TFormField*> fields = RecordFields();
    // The first pass loads every ungated field. The second loads each gated field only if
    // FormFieldActive, judged on the values just loaded, reports it active.
    for (const bool gated : {false, true})
        for (const TFormField* f : fields)
            if (f->Has(frRecordLoadGated) == gated && (!gated || FormFieldActive(F, *f))) load(*f);

    // The path defaults follow the kinds just loaded, not the ones the form had before.
    if (F.memSources.empty()) Catalogue.UI_Init_Sources(true, false);
    // Forcing the defaults lets FollowObjectKinds fill the empty box from the kinds just loaded.
    if (F.memExclude.empty()) Catalogue.UI_Init_Excludes(true, false);
    return true;
}

bool TSavedSearches::SavedSearch_Delete(std::u16string_view Desc) {
    const int slot = SavedSearch_Search(Desc);
    if (slot < 0) return false;
    TSettingsBatch b;
    // Only the name is blanked. The other keys and the count stay, and the slot becomes the lowest
    // free one for the next save.
    b.Add(SavedSearchKey(slot, u"_Desc"), u"");
    return FFile.Settings_Write(b);
}

} // namespace kw
