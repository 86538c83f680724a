// The Saved searches page.
#include "ui/SavedPage.h"

#include "search/SearchTexts.h"
#include "search/SessionText.h"

#include <windows.h>

namespace kw::ui {

void TSavedPage::Build(TPage& Page) {
    AddPage(Page);
    TVList& v = Page.Content;
    // The tip starts empty; UpdateTip fills it from Translate and Refresh.
    lblSavedTip = &FB.Tip(v, 2, u"", {});
    lbSaved = &FB.Make<TListBox>(v, 3, FB.Theme);
    lbSaved->SetBounds(0, 0, FB.Theme.S(200), FB.Theme.S(220));
    // A double click loads without starting; Load(true) comes from elsewhere.
    lbSaved->OnDoubleClick = [this] { Load(false); };
    // A new selection also goes through the optional Changed hook, since CanLoad depends on it.
    lbSaved->OnSelect = [this] {
        if (FHooks.Changed) FHooks.Changed();
    };
}

void TSavedPage::Translate() {
    TWindowPage::Translate();
    UpdateTip();
}

void TSavedPage::UpdateTip() {
    // With nothing saved yet, the tip also says how to save.
    std::u16string tip = FB.Theme.Tr(u"Tip: A saved search allows you to quickly repeat a search of specific "
                                     u"search terms from specific search locations.",
                                     "Kwensa.tip-saved-search");
    if (FNames.empty())
        tip +=
            u" " + FB.Theme.Tr(u"You don't have any saved searches. To save a search, run a search and then "
                               u"click the Save Search button.",
                               "Kwensa.no-saved-searches");
    lblSavedTip->SetRawText(tip);
}

bool TSavedPage::CanLoad() const {
    // A hidden list means no names, so nothing loads even if an index remains.
    return lbSaved->Visible() && lbSaved->ItemIndex() >= 0;
}

void TSavedPage::Load(bool Start) {
    const int i = lbSaved->ItemIndex();
    // FNames is kept in step with the list items by Refresh, so the index maps straight to a name.
    if (i < 0 || i >= static_cast<int>(FNames.size())) return;
    // If the store cannot load the name into the form, controls and page stay as they were.
    // FormToControls and Loaded run only on success.
    if (!FHooks.Store().Load(FNames[static_cast<std::size_t>(i)], FHooks.Form())) return;
    FHooks.FormToControls();
    FHooks.Loaded(Start);
}

bool TSavedPage::ShowMenu(int ScreenX, int ScreenY) {
    // False tells the caller the point is not over the list. True means handled, even when there
    // is no selection and no menu.
    if (!lbSaved->ListHandle() || !lbSaved->Visible()) return false;
    RECT r;
    ::GetWindowRect(lbSaved->ListHandle(), &r);
    if (!::PtInRect(&r, POINT{ScreenX, ScreenY})) return false;
    const int i = lbSaved->ItemIndex();
    if (i < 0 || i >= static_cast<int>(FNames.size())) return true;
    const std::u16string name = FNames[static_cast<std::size_t>(i)];
    const std::u16string caption = TrimText(FB.Theme.Tr(u"Delete", "Kwensa.button-delete")) + u" " + name;
    HMENU m = ::CreatePopupMenu();
    ::AppendMenuW(m, MF_STRING, 1, std::wstring(caption.begin(), caption.end()).c_str());
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen id, 1, or 0 when dismissed, instead of
    // posting a command. The root window owns the menu.
    const int cmd = ::TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, ScreenX, ScreenY, 0,
                                     ::GetAncestor(lbSaved->ListHandle(), GA_ROOT), nullptr);
    ::DestroyMenu(m);
    if (cmd == 1) {
        // Refresh rereads the names after the delete, selects the first, and reports the change.
        FHooks.Store().Delete(name);
        Refresh();
    }
    return true;
}

void TSavedPage::Refresh() {
    FNames = FHooks.Store().Names();
    lbSaved->SetItems(FNames);
    lbSaved->SetVisible(!FNames.empty());
    // Selecting the first name each time keeps CanLoad true whenever any name exists.
    if (!FNames.empty()) lbSaved->SetItemIndex(0);
    UpdateTip();
    if (FHooks.Changed) FHooks.Changed();
}

void TSavedPage::Focus() {
    if (lbSaved->ListHandle()) ::SetFocus(lbSaved->ListHandle());
}

} // namespace kw::ui
