// The About page: who and where this copy runs, the vendor's addresses as links, and the command
// line's help. Its texts depend on this computer and the language: they are filled at every visit.
#pragma once

#include "ui/PageBuilder.h"
#include "ui/UiServices.h"

#include <functional>
#include <string>

namespace kw::ui {

class TAboutPage final : public TWindowPage {
public:
    // About: where the texts come from (none: the page keeps its headings only). OpenUrl: a
    // clicked link.
    TAboutPage(TPageBuilder& Builder, IAboutSource* About, std::function<void(const std::u16string&)> OpenUrl)
        : TWindowPage(Builder), FAbout(About), FOpenUrl(std::move(OpenUrl)) {}
    void Build(TPage& Page);
    // Fills the texts anew and lays the page out.
    void Refresh();
    // The website or forum link's window (HWND).
    void* LinkHandle(bool Forum) const;

private:
    IAboutSource* FAbout;
    std::function<void(const std::u16string&)> FOpenUrl;
    TLabel* lblAbout = nullptr;
    TLabel *lblSelf = nullptr, *lblAdminMode = nullptr, *lblContact = nullptr, *lblWebsiteCaption = nullptr,
           *lnkWebsite = nullptr, *lblForumCaption = nullptr, *lnkForum = nullptr, *lblCliCaption = nullptr;
    TEditBox* memCliInfo = nullptr;
};

} // namespace kw::ui
