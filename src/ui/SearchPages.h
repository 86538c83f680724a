// The Search page with its companion, the Ignore page: the kinds to search for, the terms and
// their logic, the start paths, the natural-search, file and registry-entry options, and the
// ignore terms and excluded paths. Their controls are bound to the search form.
#pragma once

#include "core/SearchForm.h"
#include "ui/PageBuilder.h"
#include "ui/model/Visibility.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kw::ui {

// What the pages need of the window around them.
struct TSearchPagesHooks {
    // The window (HWND) that owns the folder dialog.
    std::function<void*()> Owner;
    // The ignore terms or excluded paths changed (the results' filter follows).
    std::function<void()> IgnoreBoxesChanged;
    // A kind, proximity or natural-search box was released, or "Search for" clicked: untouched
    // path boxes follow the kinds.
    std::function<void()> KindsChanged;
    // The buttons under the path boxes.
    std::function<void()> RestoreSources, RestoreExcludes;
};

class TSearchPages final : public TWindowPage {
public:
    TSearchPages(TPageBuilder& Builder, TSearchPagesHooks Hooks)
        : TWindowPage(Builder), FHooks(std::move(Hooks)) {}
    // The two pages are made at their own turns among the others.
    void Build(TPage& Search);
    void BuildIgnore(TPage& Ignore);

    void FormToControls(const TSearchForm& F);
    void ControlsToForm(TSearchForm& F) const;
    void ApplyShown(const TShownParts& Shown);
    // The height of the term and path boxes.
    void SetBoxHeight(int Height);

    std::vector<std::u16string> SearchLines() const { return memSearch->Lines(); }
    std::vector<std::u16string> IgnoreLines() const { return memIgnore->Lines(); }
    std::vector<std::u16string> ExcludeLines() const { return memExclude->Lines(); }
    void AppendIgnoreLine(const std::u16string& Line) { memIgnore->AppendLine(Line); }
    void AppendExcludeLine(const std::u16string& Line) { memExclude->AppendLine(Line); }
    void SetSearchText(std::u16string_view Text) { memSearch->SetValue(Text); }
    void SetSourcesText(std::u16string_view Text) { memSources->SetValue(Text); }
    // Only the start and exclude paths of the form, where they differ from the boxes.
    void PathsToControls(const TSearchForm& F);
    // Reset: no terms to search for or to ignore.
    void ClearTerms();
    // Whether every kind is chosen (the reset has something to undo when not).
    bool AllKinds() const;
    void FocusSearch() { memSearch->FocusAtEnd(); }
    void FocusIgnore() { memIgnore->FocusAtEnd(); }
    // The term or path box that has the focus (HWND) loses its blank lines and the blanks around
    // each line.
    void TidyFocusedBox(void* Focus);

private:
    void BrowseFolder(TEditBox& Target);
    // A release on a kind or an entry-type box; a modified one keeps that box alone checked.
    void KindReleased(TCheckBox& Box, int Tag);
    void EntryTypeReleased(TCheckBox& Box, int Tag);
    TSearchPagesHooks FHooks;
    TLabel *lblSearchFor = nullptr, *lblAdminTip = nullptr, *lblAndProximityTip = nullptr;
    TLabel *lblNaturalCharsTip = nullptr, *lblNaturalAccentsTip = nullptr, *lblNaturalDerivedTip = nullptr;
    TGlyphButton *btnRestoreSources = nullptr, *btnRestoreExcludes = nullptr;
    TCheckBox *chkFiles = nullptr, *chkFolders = nullptr, *chkKeys = nullptr, *chkEntries = nullptr;
    TEditBox *memSearch = nullptr, *memSources = nullptr;
    TLabel *lblSearchTip = nullptr, *lblLogicCaption = nullptr, *lblOrTip = nullptr, *lblAndTip = nullptr;
    THList* hlistLogic = nullptr;
    TRadioButton *rdLogicOr = nullptr, *rdLogicAnd = nullptr;
    TCheckBox* chkProximity = nullptr;
    TEditBox* edtProximity = nullptr;
    TLayoutBox *sectSources = nullptr, *sectNatural = nullptr, *sectFiles = nullptr, *sectEntries = nullptr;
    TCheckBox *chkIgnoreSpecialChars = nullptr, *chkIgnoreAccents = nullptr, *chkLemmatize = nullptr;
    TCheckBox *chkSearchByFilename = nullptr, *chkMetaData = nullptr, *chkFileSearchBySize = nullptr,
              *chkFileExt = nullptr, *chkSearchByContent = nullptr;
    TEditBox *edtSourceDepth = nullptr, *edtFileSize = nullptr, *edtFileExt = nullptr,
             *edtTextFileExts = nullptr;
    THList *hlistSize = nullptr, *hlistContent1 = nullptr, *hlistContent2 = nullptr;
    TRadioButton *rdSizeSmaller = nullptr, *rdSizeLarger = nullptr, *rdSizeEqual = nullptr;
    TCheckBox *chkContentZip = nullptr, *chkContentRar = nullptr, *chkContentDoc = nullptr,
              *chkContentOdt = nullptr, *chkContentPdf = nullptr, *chkContentEpub = nullptr,
              *chkContentTxt = nullptr;
    TCheckBox *chkContent7z = nullptr, *chkContentMail = nullptr;
    THList* hlistContentDocs = nullptr;
    TLabel *lblTextExts = nullptr, *lblZipHint = nullptr;
    TCheckBox *chkEntryName = nullptr, *chkEntryValue = nullptr, *chkEntryType = nullptr;
    THList *hlistTypes1 = nullptr, *hlistTypes2 = nullptr;
    std::array<TCheckBox*, 8> chkTypes{};
    // Ignore page.
    TEditBox *memIgnore = nullptr, *memExclude = nullptr;
    TLabel* lblIgnoreTip = nullptr;
};

} // namespace kw::ui
