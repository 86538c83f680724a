// Saved-search records: listing, lookup, save, load into the form and delete.
#include "config/SavedSearches.h"

#include "config/SettingsText.h"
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

int TSavedSearches::ScanLimit(TSettingsSnapshot& S) {
    std::int64_t count = S.Setting_Load(u"SavedSearch_Count", 0);
    std::int64_t last = -1;
    S.ForEachName([&](std::u16string_view Name) { last = std::max(last, DescSlot(Name)); });
    count = std::clamp<std::int64_t>(count, 0, last + 1);
    return int(count);
}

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
    for (const TSavedSearchEntry& e : SavedSearch_Load())
        if (NameMatches(e.Name, Desc)) return e.Slot;
    return -1;
}

TSavedSearchSaveResult TSavedSearches::SavedSearch_Save(std::u16string_view Desc, const TSearchForm& F) {
    if (!ValidSavedSearchName(Desc)) return ssrBadName;
    if (SavedSearch_Search(Desc) >= 0) return ssrDuplicate;

    TSettingsSnapshot s = FFile.Snapshot();
    const std::int64_t stored = std::max<std::int64_t>(s.Setting_Load(u"SavedSearch_Count", 0), 0);
    std::int64_t last = -1;
    s.ForEachName([&](std::u16string_view Name) { last = std::max(last, DescSlot(Name)); });
    // The lowest slot whose name reads empty; slots past the last name key are all free.
    int slot = 0;
    while (slot <= last && !TrimSetting(s.Setting_Load(SavedSearchKey(slot, u"_Desc"), u"")).empty())
        ++slot;

    // Options that are off still write their dependent keys (with the defaults), so a reused slot
    // keeps nothing of its earlier record; the name goes last, so a record that was not written
    // whole never lists.
    TSettingsBatch b;
    auto key = [slot](std::u16string_view Suffix) { return SavedSearchKey(slot, Suffix); };
    b.Add(key(u"_Search"), Setting_EncodeText(JoinMemoLines(F.memSearch)));
    b.Add(key(u"_Ignore"), Setting_EncodeText(JoinMemoLines(F.memIgnore)));
    b.Add(key(u"_Sources"), Setting_EncodeText(JoinMemoLines(F.memSources)));
    b.Add(key(u"_Exclude"), Setting_EncodeText(JoinMemoLines(F.memExclude)));
    b.Add(key(u"_TypeD"), F.chkFolders);
    b.Add(key(u"_TypeF"), F.chkFiles);
    b.Add(key(u"_TypeK"), F.chkKeys);
    b.Add(key(u"_TypeE"), F.chkEntries);
    b.Add(key(u"_OrLogic"), F.rdLogicOr);
    const int sizeMode = !F.chkFileSearchBySize             ? 0
                         : F.rdFileSearchBySize == scLarger ? 2
                         : F.rdFileSearchBySize == scEqual  ? 3
                                                            : 1;
    b.Add(key(u"_SizeData"), sizeMode ? std::u16string_view(F.edtFileSize) : std::u16string_view());
    b.Add(key(u"_SizeMode"), sizeMode);
    b.Add(key(u"_FilesByName"), F.chkSearchByFilename);
    b.Add(key(u"_InFiles"), F.chkSearchByContent);
    const bool in = F.chkSearchByContent;
    b.Add(key(u"_InZip"), in && F.chkContentZip);
    b.Add(key(u"_InRar"), in && F.chkContentRar);
    b.Add(key(u"_InDoc"), in && F.chkContentDoc);
    b.Add(key(u"_InOdt"), in && F.chkContentOdt);
    b.Add(key(u"_InPdf"), in && F.chkContentPdf);
    b.Add(key(u"_InEpub"), in && F.chkContentEpub);
    b.Add(key(u"_InTxt"), in && F.chkContentTxt);
    b.Add(key(u"_InTxtExts"), in && F.chkContentTxt ? std::u16string_view(F.edtTextFileExts)
                                                    : std::u16string_view(DefaultTextFileExts));
    b.Add(key(u"_InMetaData"), F.chkMetaData);
    b.Add(key(u"_Proximity"), F.chkProximity);
    b.Add(key(u"_ProximityVal"), F.chkProximity ? TrimSetting(F.edtProximity) : std::u16string(u"3"));
    b.Add(key(u"_MaxDepthVal"), TrimSetting(F.edtSourceDepth));
    b.Add(key(u"_NaturalChr"), F.chkIgnoreSpecialChars);
    b.Add(key(u"_NaturalAcc"), F.chkIgnoreAccents);
    b.Add(key(u"_NaturalLem"), F.chkLemmatize);
    b.Add(key(u"_ExtMode"), F.chkFileExt);
    b.Add(key(u"_ExtData"), F.chkFileExt ? std::u16string_view(F.edtFileExt) : std::u16string_view(u"*"));
    b.Add(key(u"_EntryName"), F.chkEntryName);
    b.Add(key(u"_EntryValue"), F.chkEntryValue);
    b.Add(key(u"_EntryTypeEx"), F.chkEntryType);
    b.Add(key(u"_EntryTypeBin"), F.chkEntryTypeRegBin);
    b.Add(key(u"_EntryTypeDwr"), F.chkEntryTypeRegDwr);
    b.Add(key(u"_EntryTypeQwr"), F.chkEntryTypeRegQwr);
    b.Add(key(u"_EntryTypeSez"), F.chkEntryTypeRegSez);
    b.Add(key(u"_EntryTypeSmz"), F.chkEntryTypeRegSmz);
    b.Add(key(u"_EntryTypeStr"), F.chkEntryTypeRegStr);
    b.Add(key(u"_EntryTypeLnk"), F.chkEntryTypeRegLnk);
    b.Add(key(u"_EntryTypeNon"), F.chkEntryTypeRegNon);
    b.Add(u"SavedSearch_Count", std::max<std::int64_t>(stored, slot + 1));
    b.Add(key(u"_Desc"), Setting_EncodeText(Desc));
    return FFile.Settings_Write(b) ? ssrSaved : ssrWriteFailed;
}

bool TSavedSearches::SavedSearch_LoadInto(std::u16string_view Desc, TSettingsCatalogue& Catalogue) {
    const int slot = SavedSearch_Search(Desc);
    if (slot < 0) return false;
    TSearchForm& F = Catalogue.Form();
    TSettingsSnapshot r = FFile.Snapshot();
    auto text = [&](std::u16string_view Suffix, std::u16string_view Default) {
        return r.Setting_Load(SavedSearchKey(slot, Suffix), Default);
    };
    auto flag = [&](std::u16string_view Suffix, bool Default) {
        return r.LoadBool(SavedSearchKey(slot, Suffix), Default);
    };
    auto lines = [&](std::u16string_view Suffix) {
        return SplitLines(TrimSetting(Setting_DecodeText(text(Suffix, u""))));
    };

    F.memSources = lines(u"_Sources");
    F.memExclude = lines(u"_Exclude");
    F.memSearch = SplitLines(Setting_DecodeText(text(u"_Search", u"")));
    F.memIgnore = SplitLines(Setting_DecodeText(text(u"_Ignore", u"")));
    F.chkFolders = flag(u"_TypeD", true);
    F.chkFiles = flag(u"_TypeF", true);
    F.chkKeys = flag(u"_TypeK", true);
    F.chkEntries = flag(u"_TypeE", true);
    F.rdLogicOr = flag(u"_OrLogic", true);
    const std::int64_t sizeMode = r.Setting_Load(SavedSearchKey(slot, u"_SizeMode"), 0);
    F.chkFileSearchBySize = sizeMode > 0;
    if (sizeMode == 1) F.rdFileSearchBySize = scSmaller;
    if (sizeMode == 2) F.rdFileSearchBySize = scLarger;
    if (sizeMode == 3) F.rdFileSearchBySize = scEqual;
    if (sizeMode > 0) F.edtFileSize = text(u"_SizeData", u"");
    F.chkFileExt = flag(u"_ExtMode", false);
    if (F.chkFileExt) F.edtFileExt = text(u"_ExtData", u"*");
    F.chkProximity = flag(u"_Proximity", false);
    F.edtProximity = TrimSetting(text(u"_ProximityVal", u"3"));
    F.edtSourceDepth = TrimSetting(text(u"_MaxDepthVal", u"99"));
    F.chkIgnoreSpecialChars = flag(u"_NaturalChr", false);
    F.chkIgnoreAccents = flag(u"_NaturalAcc", false);
    F.chkLemmatize = flag(u"_NaturalLem", false);
    F.chkEntryName = flag(u"_EntryName", true);
    F.chkEntryValue = flag(u"_EntryValue", true);
    F.chkEntryType = flag(u"_EntryTypeEx", false);
    F.chkEntryTypeRegBin = flag(u"_EntryTypeBin", true);
    F.chkEntryTypeRegDwr = flag(u"_EntryTypeDwr", true);
    F.chkEntryTypeRegQwr = flag(u"_EntryTypeQwr", true);
    F.chkEntryTypeRegSez = flag(u"_EntryTypeSez", true);
    F.chkEntryTypeRegSmz = flag(u"_EntryTypeSmz", true);
    F.chkEntryTypeRegStr = flag(u"_EntryTypeStr", true);
    F.chkEntryTypeRegLnk = flag(u"_EntryTypeLnk", true);
    F.chkEntryTypeRegNon = flag(u"_EntryTypeNon", true);
    F.chkSearchByFilename = flag(u"_FilesByName", true);
    F.chkSearchByContent = flag(u"_InFiles", false);
    if (F.chkSearchByContent) {
        F.chkContentZip = flag(u"_InZip", false);
        F.chkContentRar = flag(u"_InRar", false);
        F.chkContentDoc = flag(u"_InDoc", false);
        F.chkContentOdt = flag(u"_InOdt", false);
        F.chkContentPdf = flag(u"_InPdf", false);
        F.chkContentEpub = flag(u"_InEpub", false);
        F.chkContentTxt = flag(u"_InTxt", false);
        if (F.chkContentTxt) F.edtTextFileExts = text(u"_InTxtExts", DefaultTextFileExts);
    }
    F.chkMetaData = flag(u"_InMetaData", false);

    // The path defaults follow the kinds just loaded, not the ones the form had before.
    if (F.memSources.empty()) Catalogue.UI_Init_Sources(true, false);
    if (F.memExclude.empty()) Catalogue.UI_Init_Excludes(true, false);
    return true;
}

bool TSavedSearches::SavedSearch_Delete(std::u16string_view Desc) {
    const int slot = SavedSearch_Search(Desc);
    if (slot < 0) return false;
    TSettingsBatch b;
    b.Add(SavedSearchKey(slot, u"_Desc"), u"");
    return FFile.Settings_Write(b);
}

} // namespace kw
