// The Search log page.
#include "ui/LogPage.h"

#include <windows.h>

namespace kw::ui {

// memLog is null until this runs, so the page's other methods need Build first.
void TLogPage::Build(TPage& Page) {
    AddPage(Page);
    TVList& v = Page.Content;
    FB.Heading(v, 1, u"Search log", "Kwensa.caption-log");
    memLog = &FB.Memo(v, 2, true);
    // The box shows its lines in the log's colours.
    memLog->LogColors = true;
}

void TLogPage::Focus() {
    ::SetFocus(memLog->EditHandle());
}

} // namespace kw::ui
