// The Settings page.
#include "ui/SettingsPage.h"

#include "search/SearchTexts.h"

#include <algorithm>
#include <cstdlib>

namespace kw::ui {

// Creates the page's controls in Page.Content and keeps pointers to them in the fields. Every
// other method dereferences those pointers, so Build must run before any of them is called.
void TSettingsPage::Build(TPage& Page) {
    AddPage(Page);
    TVList& v = Page.Content;
    TTheme& theme = FB.Theme;
    // The heading and the memo are both kept so that SetSettingsFileText can hide them together
    // when there is no settings-file text to show.
    lblSettingsFile = &FB.Heading(v, 1, u"Settings file", "Kwensa.caption-settings-file");
    edtSettingsFile = &FB.Memo(v, 2, true);
    edtSettingsFile->ScrollBar = false;
    edtSettingsFile->SetHeight(theme.S(56));
    // The warning label stays hidden until SetSettingsFileText passes it a non-empty warning.
    lblSettingsWarning = &FB.Ctl<TLabel>(v, 3);
    lblSettingsWarning->Warning = true;
    lblSettingsWarning->SetVisible(false);

    FB.Heading(v, 10, u"General Settings", "Kwensa.caption-general");
    chkHideBadRegHits =
        &FB.Check(v, 11, u"Hide write protected registry search results", "Kwensa.options-hide-bad-reg");
    chkSaveWindowPos = &FB.Check(v, 12, u"Save window position and size", "Kwensa.options-save-winpos");
    chkHideTips = &FB.Check(v, 13, u"Hide user interface tips", "Kwensa.options-hide-tips");
    chkHideCounts = &FB.Check(v, 14, u"Hide counts from the tab names", "Kwensa.options-hide-counts");
    chkUseBigSearch = &FB.Check(v, 15, u"Show a bigger search box", "Kwensa.options-bigboxx");
    chkSaveSearch = &FB.Check(v, 16, u"Save the last used search terms", "Kwensa.options-save-search");
    chkSaveSearchEx =
        &FB.Check(v, 17, u"Save the last used search settings", "Kwensa.options-save-search-ex");
    chkSaveIgnore = &FB.Check(v, 18, u"Save the last used ignore terms", "Kwensa.options-save-ignore");
    // Last in the group: its row is as tall as the size box beside the check box.
    THList& font = FB.Row(v, 19);
    chkUseCustomFontSize = &FB.Check(font, 1, u"Use a custom font size", "Kwensa.options-custom-font-size");
    // The font-size box is shown or hidden through ShowFontSize. ControlsToWindow parses its text
    // and clamps the result.
    edtFontSize = &FB.Edit(font, 2, 50);

    FB.Heading(v, 20, u"Colour mode", "Kwensa.caption-color-mode");
    rdDarkModeSystem = &FB.Radio(v, 21, 3, u"Use the system setting", "Kwensa.options-dark-system");
    rdDarkModeAlways = &FB.Radio(v, 22, 3, u"Always use Dark Mode", "Kwensa.options-dark-always");
    rdDarkModeNever = &FB.Radio(v, 23, 3, u"Never use Dark Mode", "Kwensa.options-dark-never");
    // OnChange also fires on the button that loses its check. The Checked test makes the hook run
    // only for the button that became checked, so one switch gives one call.
    for (TRadioButton* r : {rdDarkModeSystem, rdDarkModeAlways, rdDarkModeNever})
        r->OnChange = [this, r] {
            if (r->Checked()) FHooks.ColorModeChosen();
        };
    chkUseNormalWindow = &FB.Check(v, 24, u"Use standard window frame", "Kwensa.options-standard-window");
    chkUseNormalWindow->AlignWithMargins = true;
    chkUseNormalWindow->Margins.Top = theme.S(6);

    FB.Heading(v, 25, u"Results list double click action:", "Kwensa.options-dbl-info");
    rdDblOpenPath = &FB.Radio(v, 26, 4, u"Open the path", "Kwensa.options-dbl-open-path");
    rdDblOpenFile = &FB.Radio(v, 27, 4, u"In case of a file, run it - in case of a path, open it",
                              "Kwensa.options-dbl-open-file");
    rdDblCopy = &FB.Radio(v, 28, 4, u"Copy the full path to the clipboard", "Kwensa.options-dbl-copy");

    FB.Heading(v, 30, u"Timeout", "Kwensa.caption-timeout");
    FB.BeginLabelColumn();
    // Builds one row for each limit: a fixed-width label that does not wrap, registered with the
    // label column begun just before, and an edit box stored through Box into the matching field.
    auto limit = [&](int Tag, std::u16string_view Text, std::string_view Key, TEditBox*& Box) {
        THList& row = FB.Row(v, Tag);
        TLabel& l = FB.RowLabel(row, 1);
        FB.AddToLabelColumn(l);
        l.WordWrap = false;
        l.SetText(Text, Key);
        l.SetBounds(0, 0, theme.S(330), theme.S(20));
        // Each change is weighed by the settings-changed test.
        Box = &FB.Edit(row, 2, 90);
    };
    limit(31, u"Stop the search after this many seconds:", "Kwensa.limit-seconds", edtMaxSeconds);
    limit(32, u"Stop after this many results:", "Kwensa.limit-results", edtMaxResults);
    limit(33, u"Seconds to analyse one file at most:", "Kwensa.limit-per-file", edtMaxTimePerFile);
    limit(34, u"Largest document or text file analysed:", "Kwensa.limit-doc-size", edtMaxSizeDoc);
    limit(35, u"Largest archive analysed:", "Kwensa.limit-zip-size", edtMaxSizeZip);

    lblLanguage = &FB.Heading(v, 40, u"Language", "Kwensa.caption-language");
    lbTranslations = &FB.Make<TListBox>(v, 41, theme);
    lbTranslations->SetBounds(0, 0, theme.S(200), theme.S(150));
    // ItemIndex is -1 when nothing is selected, and the bounds test also covers an index past
    // FLanguages. The hook receives the identifier (first), not the shown name.
    lbTranslations->OnSelect = [this] {
        const int i = lbTranslations->ItemIndex();
        if (i >= 0 && i < static_cast<int>(FLanguages.size()))
            FHooks.LanguageChosen(FLanguages[static_cast<std::size_t>(i)].first);
    };
}

// Only one double-click button is set. Any mode other than dcOpenPath or dcCopy checks the
// open-file button, so that button is the fallback here.
void TSettingsPage::WindowToControls(const TWindowSettings& W) {
    chkSaveWindowPos->SetChecked(W.chkSaveWindowPos);
    chkHideTips->SetChecked(W.chkHideTips);
    chkHideCounts->SetChecked(W.chkHideCounts);
    chkSaveSearch->SetChecked(W.chkSaveSearch);
    chkSaveSearchEx->SetChecked(W.chkSaveSearchEx);
    chkSaveIgnore->SetChecked(W.chkSaveIgnore);
    chkUseBigSearch->SetChecked(W.chkUseBigSearch);
    chkUseCustomFontSize->SetChecked(W.chkUseCustomFontSize);
    edtFontSize->SetValue(IntToText(W.trackFontSize));
    chkUseNormalWindow->SetChecked(W.chkUseNormalWindow);
    (W.DblClickMode == dcOpenPath ? rdDblOpenPath
     : W.DblClickMode == dcCopy   ? rdDblCopy
                                  : rdDblOpenFile)
        ->SetChecked(true);
}

void TSettingsPage::ControlsToWindow(TWindowSettings& W) const {
    W.chkSaveWindowPos = chkSaveWindowPos->Checked();
    W.chkHideTips = chkHideTips->Checked();
    W.chkHideCounts = chkHideCounts->Checked();
    W.chkSaveSearch = chkSaveSearch->Checked();
    W.chkSaveSearchEx = chkSaveSearchEx->Checked();
    W.chkSaveIgnore = chkSaveIgnore->Checked();
    W.chkUseBigSearch = chkUseBigSearch->Checked();
    W.chkUseCustomFontSize = chkUseCustomFontSize->Checked();
    W.chkUseNormalWindow = chkUseNormalWindow->Checked();
    W.DblClickMode = DblClickChoice();
    const std::u16string size = edtFontSize->Value();
    // Each UTF-16 unit is narrowed to a char, and atoi reads the leading digits. It returns 0 for
    // empty or non-numeric text.
    const int points = std::atoi(std::string(size.begin(), size.end()).c_str());
    // A 0 becomes 9, and the result is then clamped to 7..14. For example, "20" gives 14, "5"
    // gives 7, "abc" or "0" gives 9, and "12pt" gives 12.
    W.trackFontSize = std::clamp(points == 0 ? 9 : points, 7, 14);
    // The raw index is stored even when it is -1. An out-of-range index leaves Translation empty,
    // and SaveAll then keeps the stored translation as it is.
    const int lang = lbTranslations->ItemIndex();
    W.lbTranslationsIndex = lang;
    W.Translation = lang >= 0 && lang < static_cast<int>(FLanguages.size())
                        ? FLanguages[static_cast<std::size_t>(lang)].first
                        : std::u16string();
}

// The limits move as text with no parsing, so a value such as "30 MB" reaches the box exactly as
// stored.
void TSettingsPage::FormToControls(const TSearchForm& F) {
    edtMaxSeconds->SetValue(F.edtMaxSeconds);
    edtMaxResults->SetValue(F.edtMaxResults);
    edtMaxTimePerFile->SetValue(F.edtMaxTimePerFile);
    edtMaxSizeDoc->SetValue(F.edtMaxSizeDoc);
    edtMaxSizeZip->SetValue(F.edtMaxSizeZip);
    chkHideBadRegHits->SetChecked(F.chkHideBadRegHits);
}

void TSettingsPage::ControlsToForm(TSearchForm& F) const {
    F.edtMaxSeconds = edtMaxSeconds->Value();
    F.edtMaxResults = edtMaxResults->Value();
    F.edtMaxTimePerFile = edtMaxTimePerFile->Value();
    F.edtMaxSizeDoc = edtMaxSizeDoc->Value();
    F.edtMaxSizeZip = edtMaxSizeZip->Value();
    F.chkHideBadRegHits = chkHideBadRegHits->Checked();
}

// If neither the Always nor the Never button is checked, including when no button is checked, the
// result is cmSystem.
TColorMode TSettingsPage::ColorModeChoice() const {
    return rdDarkModeAlways->Checked() ? cmAlwaysDark : rdDarkModeNever->Checked() ? cmNeverDark : cmSystem;
}

// Any mode other than the two dark-mode choices checks the system button.
void TSettingsPage::SetColorModeChoice(TColorMode Mode) {
    (Mode == cmAlwaysDark  ? rdDarkModeAlways
     : Mode == cmNeverDark ? rdDarkModeNever
                           : rdDarkModeSystem)
        ->SetChecked(true);
}

// If neither the open-file nor the copy button is checked, the result is dcOpenPath.
TDblClickChoice TSettingsPage::DblClickChoice() const {
    return rdDblOpenFile->Checked() ? dcOpenFile : rdDblCopy->Checked() ? dcCopy : dcOpenPath;
}

bool TSettingsPage::StandardFrameChosen() const {
    return chkUseNormalWindow->Checked();
}

// The memo's value is set even when it is hidden. The warning label shows only when Warning is
// non-empty.
void TSettingsPage::SetSettingsFileText(const std::u16string& Text, const std::u16string& Warning) {
    lblSettingsFile->SetVisible(!Text.empty());
    edtSettingsFile->SetVisible(!Text.empty());
    edtSettingsFile->SetValue(Text);
    lblSettingsWarning->SetRawText(Warning);
    lblSettingsWarning->SetVisible(!Warning.empty());
}

// The names are listed in FLanguages order, so list index i always maps to FLanguages[i]. This is
// the mapping OnSelect and ControlsToWindow rely on. Current is passed straight to the list.
void TSettingsPage::SetLanguages(std::vector<std::pair<std::u16string, std::u16string>> Languages,
                                 int Current) {
    FLanguages = std::move(Languages);
    std::vector<std::u16string> names;
    for (const auto& l : FLanguages)
        names.push_back(l.second);
    lbTranslations->SetItems(names);
    lbTranslations->SetItemIndex(Current);
    // Inside the tool suite the suite's language applies: there is nothing to choose.
    lblLanguage->SetVisible(!FLanguages.empty());
    lbTranslations->SetVisible(!FLanguages.empty());
}

// The search is linear and does not stop at the first match, so with duplicate identifiers the
// last one wins. An unknown Id leaves the selection unchanged.
void TSettingsPage::SelectLanguage(const std::u16string& Id) {
    for (std::size_t i = 0; i < FLanguages.size(); ++i)
        if (FLanguages[i].first == Id) lbTranslations->SetItemIndex(static_cast<int>(i));
}

} // namespace kw::ui
