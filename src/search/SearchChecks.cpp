// Start's checks of the search form: the first problem is shown and the search does not start.
#include "search/SearchSession.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "matching/SearchEngine.h"
#include "search/SearchTexts.h"
#include "search/SessionText.h"
#include "walkers/ResponsivePump.h"

#include <algorithm>

namespace kw {

// ---- Checks ---------------------------------------------------------------------------------------

bool TSearchSession::Search_ValidateInput() {
    // Checks run in a fixed order and the first failure shows its message and returns false.
    // Several steps also rewrite the form (trimmed source and exclude lists, filled extension
    // defaults), so these changes stay even when a later check refuses.
    TSearchForm& f = Form;
    const std::u16string searchText = TrimText(JoinLines(f.memSearch));
    if (searchText.empty()) {
        ShowError(Translate(u"Please enter at least one search term.", "Kwensa.error-no-search"), spSearch);
        return false;
    }
    // Trimmed before the source check below, and before CountFileSystemSources and
    // CountRegistrySources, read them.
    TrimMemo(f.memSources);
    TrimMemo(f.memExclude);
    if (!f.chkFiles && !f.chkFolders && !f.chkEntries && !f.chkKeys) {
        ShowError(
            Translate(u"Please choose at least one data type to search for.", "Kwensa.error-no-search-type"),
            spSearch);
        return false;
    }
    const std::u16string noSource =
        Translate(u"Please enter at least one path to search from.", "Kwensa.error-no-source");
    if (TrimText(JoinLines(f.memSources)).empty()) {
        ShowError(noSource, spSearch);
        return false;
    }
    // Each non-blank ignore line is tested against all search lines joined. A hit refuses the
    // search with the focus on the ignore field rather than the search field.
    const std::u16string allTerms = JoinLines(f.memSearch);
    for (const auto& line : f.memIgnore)
        if (!TrimText(line).empty() && ContainsText(line, allTerms)) {
            ShowError(
                Translate(u"Your search terms seem to include your ignore terms.", "Kwensa.error-ignore-all"),
                spIgnore);
            return false;
        }
    if (f.chkFileSearchBySize) {
        bool err = false;
        // Parsed only to detect an invalid size; the value is not kept here.
        ParseSizeText(f.edtFileSize, err);
        if (err) {
            ShowError(Translate(u"Please enter a valid file size.", "Kwensa.error-invalid-filesize"),
                      spSearch);
            return false;
        }
    }
    // An empty extension filter becomes "*". Empty text extensions get the default list only when
    // content search with the txt kind is on.
    if (f.chkFileExt && TrimText(f.edtFileExt).empty()) f.edtFileExt = u"*";
    if (f.chkSearchByContent && f.chkContentTxt && TrimText(f.edtTextFileExts).empty())
        f.edtTextFileExts = DefaultTextFileExts;
    if (f.chkEntries && !f.chkEntryName && !f.chkEntryValue) {
        ShowError(Translate(u"Please choose at least one registry entry search mode.",
                            "Kwensa.error-no-reg-entry-mode"),
                  spSearch);
        return false;
    }
    if (f.chkEntries && f.chkEntryType &&
        !(f.chkEntryTypeRegBin || f.chkEntryTypeRegDwr || f.chkEntryTypeRegQwr || f.chkEntryTypeRegSez ||
          f.chkEntryTypeRegSmz || f.chkEntryTypeRegStr || f.chkEntryTypeRegLnk || f.chkEntryTypeRegNon)) {
        ShowError(
            Translate(u"Please choose at least one registry data type.", "Kwensa.error-no-reg-entry-type"),
            spSearch);
        return false;
    }
    // Example: only files checked and only registry roots as sources gives fs 0, so the search is
    // refused. Files and keys checked with only registry sources passes, since regKinds finds rg
    // above 0.
    const int fs = CountFileSystemSources(f.memSources);
    const int rg = CountRegistrySources(f.memSources);
    const bool fileKinds = f.chkFiles || f.chkFolders;
    const bool regKinds = f.chkKeys || f.chkEntries;
    if ((fs == 0 && rg == 0) || (fileKinds && !regKinds && fs == 0) || (regKinds && !fileKinds && rg == 0)) {
        ShowError(noSource, spSearch);
        return false;
    }
    f.edtProximity = TrimText(f.edtProximity);
    // A proximity that is not a number or is below 1 becomes "3" ("0" and "abc" both do).
    if (auto v = ReadInt(f.edtProximity); !v || *v < 1) f.edtProximity = u"3";
    f.edtSourceDepth = TrimText(f.edtSourceDepth);
    // Only a negative depth becomes "99". Text that is not a number stays as trimmed, so "-1"
    // gives "99" while "" stays "".
    if (auto v = ReadInt(f.edtSourceDepth); v && *v < 0) f.edtSourceDepth = u"99";
    std::u16string dir;
    // Skipped when no TempDirWritable callback is set. A failure shows the message with dir as the
    // callback left it, but does not stop the search; the method still returns true.
    if (D.TempDirWritable && !D.TempDirWritable(dir))
        ShowError(
            FormatText(Translate(u"Failed to write to the system temporary data directory: {1}<br><br>Please "
                                 u"ensure you are using the program with Right Click > Run As Administrator "
                                 u"and ensure no third party software (such as an antivirus program) is "
                                 u"preventing Kwensa from running.",
                                 "Kwensa.error-temp-dir"),
                       {dir}),
            spSearch);
    return true;
}

bool TSearchSession::Search_ValidatePaths(const TStringList& Sources, const TStringList& Excludes) {
    // Exclude paths are checked with the same two tests as sources. The first path that passes
    // neither is named and stops the check.
    for (const TStringList* list : {&Sources, &Excludes})
        for (const auto& p : *list)
            if (!IsValidSourcePath(p) && !IsValidFilePathOrUNC(p)) {
                ShowError(FormatText(Translate(u"Invalid path:<BR>{1}", "Kwensa.error-invalid-path-x"), {p}),
                          spSearch);
                return false;
            }
    // Every ordered pair of distinct list positions is tested, so each pair is tried both ways.
    // The same path written twice is refused too.
    for (const auto& a : Sources)
        for (const auto& b : Sources)
            if (&a != &b && StartsText(a, b)) {
                ShowError(FormatText(
                              Translate(u"Error: The search paths are confusing. You have asked to perform a "
                                        u"search from \"{1}\" and also \"{2}\". The first path already "
                                        u"includes the second path.",
                                        "Kwensa.error-duplicate-search-paths"),
                              {a, b}),
                          spSearch);
                return false;
            }
    return true;
}

TSearchObjects TSearchSession::AssembleTarget() const {
    const TSearchForm& f = Form;
    TSearchObjects t;
    if (f.chkFiles) t.Include(soFile);
    if (f.chkFolders) t.Include(soFolder);
    if (f.chkKeys) t.Include(soKey);
    // Entry kinds are added only with registry entries checked. Name and value matching map to
    // soEntry and soData.
    if (f.chkEntries) {
        if (f.chkEntryName) t.Include(soEntry);
        if (f.chkEntryValue) t.Include(soData);
        const std::pair<bool, TSearchObject> types[] = {
            {f.chkEntryTypeRegBin, soEntry_REG_BINARY},   {f.chkEntryTypeRegDwr, soEntry_REG_DWORD},
            {f.chkEntryTypeRegQwr, soEntry_REG_QWORD},    {f.chkEntryTypeRegSez, soEntry_REG_EXPAND_SZ},
            {f.chkEntryTypeRegSmz, soEntry_REG_MULTI_SZ}, {f.chkEntryTypeRegStr, soEntry_REG_SZ},
            {f.chkEntryTypeRegLnk, soEntry_REG_LINK},     {f.chkEntryTypeRegNon, soEntry_REG_NONE}};
        // With the entry-type filter off, all eight data types are included; with it on, only the
        // checked ones are.
        for (auto [checked, so] : types)
            if (checked || !f.chkEntryType) t.Include(so);
    }
    return t;
}

} // namespace kw
