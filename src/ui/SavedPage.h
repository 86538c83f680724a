// The Saved searches page: the tip and the list of names. Loading (and starting) the selected
// search is offered in the bottom bar, deleting in the list's menu; saving happens from the Search
// and Results pages, under a name the user is asked for.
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
    // The names changed (the tabs and buttons follow).
    std::function<void()> Changed;
};

class TSavedPage final : public TWindowPage {
public:
    TSavedPage(TPageBuilder& Builder, TSavedPageHooks Hooks)
        : TWindowPage(Builder), FHooks(std::move(Hooks)) {}
    void Build(TPage& Page);
    void Translate() override;
    // Reads the names anew into the list; the first is selected.
    void Refresh();
    // The names as last read: every layout pass asks for them, and only this page changes them.
    const std::vector<std::u16string>& Names() const { return FNames; }
    void ShowTip(bool Shown) { lblSavedTip->SetVisible(Shown); }
    void Focus();
    // The box that takes the rest of the page's height.
    TLayoutBox& List() { return *lbSaved; }
    // The list is shown with a selection: there is something to load.
    bool CanLoad() const;
    void Load(bool Start);
    // The list's menu (Delete) at a screen point, when the point is over the list.
    bool ShowMenu(int ScreenX, int ScreenY);

private:
    void UpdateTip();
    TSavedPageHooks FHooks;
    std::vector<std::u16string> FNames;
    TListBox* lbSaved = nullptr;
    TLabel* lblSavedTip = nullptr;
};

} // namespace kw::ui
