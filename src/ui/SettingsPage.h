// The Settings page: the settings file's place, the general options, the colour mode and frame,
// the results list's double-click action, the search's limits and the language list. Its
// controls are bound to the window's stored values and to the limits of the search form.
#pragma once

#include "config/SettingsCatalogue.h"
#include "core/SearchForm.h"
#include "ui/PageBuilder.h"
#include "ui/model/Palette.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kw::ui {

// What the page tells the window around it.
struct TSettingsPageHooks {
    // One of the colour-mode buttons became the checked one.
    std::function<void()> ColorModeChosen;
    // The language chosen in the list (its identifier).
    std::function<void(const std::u16string& Id)> LanguageChosen;
};

class TSettingsPage final : public TWindowPage {
public:
    TSettingsPage(TPageBuilder& Builder, TSettingsPageHooks Hooks)
        : TWindowPage(Builder), FHooks(std::move(Hooks)) {}
    void Build(TPage& Page);

    // The window's stored values, except the colour mode and the placement, which the window keeps.
    void WindowToControls(const TWindowSettings& W);
    void ControlsToWindow(TWindowSettings& W) const;
    // The search's limits and the registry option.
    void FormToControls(const TSearchForm& F);
    void ControlsToForm(TSearchForm& F) const;

    TColorMode ColorModeChoice() const;
    void SetColorModeChoice(TColorMode Mode);
    TDblClickChoice DblClickChoice() const;
    bool StandardFrameChosen() const;
    // Where the settings are kept (an empty text hides the box), and the warning under it in red.
    void SetSettingsFileText(const std::u16string& Text, const std::u16string& Warning);
    // The languages (identifier, shown name) and the index of the current one (-1: none).
    void SetLanguages(std::vector<std::pair<std::u16string, std::u16string>> Languages, int Current);
    // Selects the language with this identifier in the list, if it is there.
    void SelectLanguage(const std::u16string& Id);
    void ShowFontSize(bool Shown) { edtFontSize->SetVisible(Shown); }

private:
    TSettingsPageHooks FHooks;
    std::vector<std::pair<std::u16string, std::u16string>> FLanguages;
    TLabel* lblSettingsFile = nullptr;
    TEditBox* edtSettingsFile = nullptr;
    TLabel* lblSettingsWarning = nullptr;
    TLabel* lblLanguage = nullptr;
    TCheckBox *chkHideBadRegHits = nullptr, *chkSaveWindowPos = nullptr, *chkHideTips = nullptr,
              *chkHideCounts = nullptr, *chkUseBigSearch = nullptr, *chkUseCustomFontSize = nullptr,
              *chkSaveSearch = nullptr, *chkSaveSearchEx = nullptr, *chkSaveIgnore = nullptr;
    TEditBox* edtFontSize = nullptr;
    TRadioButton *rdDarkModeSystem = nullptr, *rdDarkModeAlways = nullptr, *rdDarkModeNever = nullptr;
    TCheckBox* chkUseNormalWindow = nullptr;
    TRadioButton *rdDblOpenPath = nullptr, *rdDblOpenFile = nullptr, *rdDblCopy = nullptr;
    TEditBox *edtMaxSeconds = nullptr, *edtMaxResults = nullptr, *edtMaxTimePerFile = nullptr,
             *edtMaxSizeDoc = nullptr, *edtMaxSizeZip = nullptr;
    TListBox* lbTranslations = nullptr;
};

} // namespace kw::ui
