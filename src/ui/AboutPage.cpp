// The About page.
#include "ui/AboutPage.h"

namespace kw::ui {

void TAboutPage::Build(TPage& Page) {
    AddPage(Page);
    TVList& v = Page.Content;
    lblAbout = &FB.Heading(v, 1, u"About Kwensa", "Kwensa.caption-about");
    lblSelf = &FB.Ctl<TLabel>(v, 3);
    lblAdminMode = &FB.Tip(v, 4, u"", "");
    lblContact = &FB.Ctl<TLabel>(v, 5);
    lblContact->Heading = true;
    lblContact->Margins.Top = FB.Theme.S(12);
    lblWebsiteCaption = &FB.Ctl<TLabel>(v, 6);
    lnkWebsite = &FB.Ctl<TLabel>(v, 7);
    lblForumCaption = &FB.Ctl<TLabel>(v, 8);
    lnkForum = &FB.Ctl<TLabel>(v, 9);
    lnkWebsite->Link = lnkForum->Link = true;
    // Each link opens the text its label shows at the moment of the click, so the address opened
    // is whatever Refresh last put into the label.
    lnkWebsite->OnClick = [this] { FOpenUrl(lnkWebsite->Text()); };
    lnkForum->OnClick = [this] { FOpenUrl(lnkForum->Text()); };
    lblCliCaption = &FB.Ctl<TLabel>(v, 10);
    lblCliCaption->Heading = true;
    lblCliCaption->Margins.Top = FB.Theme.S(12);
    memCliInfo = &FB.Memo(v, 11, true);
    memCliInfo->WrapLines = true;
    memCliInfo->SetHeight(FB.Theme.S(260));
}

// Without a source the page keeps only what Build gave it. Build must have run first, because the
// label pointers below are used without checks.
void TAboutPage::Refresh() {
    if (!FAbout) return;
    const TAboutTexts t = FAbout->AboutTexts();
    // Turns each "<br>" into a Windows line break for the memo: "a<br>b" becomes "a\r\nb".
    // Searching again from the start is enough, since the replacement holds no "<br>".
    const auto lines = [](std::u16string Text) {
        for (std::size_t p; (p = Text.find(u"<br>")) != std::u16string::npos;)
            Text.replace(p, 4, u"\r\n");
        return Text;
    };
    lblSelf->SetRawText(t.Self);
    lblAdminMode->SetRawText(t.AdminMode);
    lblContact->SetRawText(t.ContactCaption);
    lblWebsiteCaption->SetRawText(t.WebsiteCaption);
    lnkWebsite->SetRawText(t.WebsiteUrl);
    lblForumCaption->SetRawText(t.ForumCaption);
    lnkForum->SetRawText(t.ForumUrl);
    lblCliCaption->SetRawText(t.CommandLineCaption);
    memCliInfo->SetValue(lines(t.CommandLineInfo));
    // Heights come after all the texts are set, because NeededHeight measures the label's current
    // text at its current width.
    for (TLabel* l : {lblSelf, lblAdminMode, lblContact, lblWebsiteCaption, lnkWebsite, lblForumCaption,
                      lnkForum, lblCliCaption})
        l->SetHeight(l->NeededHeight());
    // Only the first page in FPages is laid out again, and it holds every control Build added.
    FPages.front()->Relayout();
}

void* TAboutPage::LinkHandle(bool Forum) const {
    return (Forum ? lnkForum : lnkWebsite)->Handle();
}

} // namespace kw::ui
