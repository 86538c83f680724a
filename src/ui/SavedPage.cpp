// The Saved searches page.
#include "ui/SavedPage.h"

#include <windows.h>

namespace kw::ui {

void TSavedPage::Build(TPage& Page) {
    AddPage(Page);
    TVList& v = Page.Content;
    FB.Heading(v, 1, u"Saved searches", "Kwensa.caption-saved");
    lblSavedTip =
        &FB.Tip(v, 2, u"Save the current search under a name to run it again later.", "Kwensa.saved-tip");
    lbSaved = &FB.Make<TListBox>(v, 3, FB.Theme);
    lbSaved->SetBounds(0, 0, FB.Theme.S(200), FB.Theme.S(220));
    lbSaved->OnDoubleClick = [this] { Load(false); };
    THList& nameRow = FB.Row(v, 4);
    TLabel& nameLbl = FB.RowLabel(nameRow, 1);
    FB.BeginLabelColumn();
    FB.AddToLabelColumn(nameLbl);
    nameLbl.WordWrap = false;
    nameLbl.SetText(u"Name:", "Kwensa.saved-name");
    nameLbl.SetBounds(0, 0, FB.Theme.S(60), FB.Theme.S(20));
    edtSaveName = &FB.Edit(nameRow, 2, 260);
    THList& buttons = FB.Row(v, 5);
    FB.Button(buttons, 1, u"Load", "Kwensa.button-saved-load").OnClick = [this] { Load(false); };
    FB.Button(buttons, 2, u"Load and start", "Kwensa.button-saved-load-start").OnClick = [this] {
        Load(true);
    };
    FB.Button(buttons, 3, u"Save this search", "Kwensa.button-saved-save").OnClick = [this] {
        std::u16string name = edtSaveName->Value();
        while (!name.empty() && name.back() == u' ')
            name.pop_back();
        if (name.empty()) return;
        FHooks.ControlsToForm();
        FHooks.Store().Save(name, FHooks.Form());
        Refresh();
    };
    FB.Button(buttons, 4, u"Delete", "Kwensa.button-saved-delete").OnClick = [this] {
        const int i = lbSaved->ItemIndex();
        const auto names = FHooks.Store().Names();
        if (i < 0 || i >= static_cast<int>(names.size())) return;
        FHooks.Store().Delete(names[static_cast<std::size_t>(i)]);
        Refresh();
    };
}

void TSavedPage::Load(bool Start) {
    const int i = lbSaved->ItemIndex();
    const auto names = FHooks.Store().Names();
    if (i < 0 || i >= static_cast<int>(names.size())) return;
    if (!FHooks.Store().Load(names[static_cast<std::size_t>(i)], FHooks.Form())) return;
    FHooks.FormToControls();
    FHooks.Loaded(Start);
}

void TSavedPage::Refresh() {
    FNames = FHooks.Store().Names();
    lbSaved->SetItems(FNames);
}

void TSavedPage::Focus() {
    ::SetFocus(lbSaved->ListHandle());
}

} // namespace kw::ui
