// The Search log page: the session's log lines in a read-only box, in the log's colours.
#pragma once

#include "ui/PageBuilder.h"

#include <string>

namespace kw::ui {

class TLogPage final : public TWindowPage {
public:
    using TWindowPage::TWindowPage;
    void Build(TPage& Page);

    void AppendLine(const std::u16string& Line) { memLog->AppendLine(Line); }
    void Clear() { memLog->SetValue(u""); }
    std::u16string Text() const { return memLog->Value(); }
    int LineCount() const { return static_cast<int>(memLog->Lines().size()); }
    void Focus();

private:
    TEditBox* memLog = nullptr;
};

} // namespace kw::ui
