// The Saved searches page: the list of names, the name box, and loading, starting, saving and
// deleting a whole search form under a name.
#pragma once

#include "core/SearchForm.h"
#include "ui/PageBuilder.h"
#include "ui/UiServices.h"

#include <functional>
#include <string>
#include <vector>

namespace kw::ui {

// What the page needs of the window around it.
struct TSavedPageHooks {
    std::function<ISavedSearches&()> Store;
    // The window's search form, and its moves to and from the controls.
    std::function<TSearchForm&()> Form;
    std::function<void()> ControlsToForm, FormToControls;
    // A search was loaded into the controls: the Search page is shown, and the search started
    // when asked.
    std::function<void(bool Start)> Loaded;
};

class TSavedPage final : public TWindowPage {
public:
    TSavedPage(TPageBuilder& Builder, TSavedPageHooks Hooks)
        : TWindowPage(Builder), FHooks(std::move(Hooks)) {}
    void Build(TPage& Page);
    // Reads the names anew into the list.
    void Refresh();
    // The names as last read: every layout pass asks for them, and only this page changes them.
    const std::vector<std::u16string>& Names() const { return FNames; }
    void ShowTip(bool Shown) { lblSavedTip->SetVisible(Shown); }
    void Focus();
    // The box that takes the rest of the page's height.
    TLayoutBox& List() { return *lbSaved; }

private:
    void Load(bool Start);
    TSavedPageHooks FHooks;
    std::vector<std::u16string> FNames;
    TListBox* lbSaved = nullptr;
    TEditBox* edtSaveName = nullptr;
    TLabel* lblSavedTip = nullptr;
};

} // namespace kw::ui
