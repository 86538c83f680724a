// A small modal dialog that asks for one line of text (the name of a saved search).
#pragma once

#include "ui/controls/Control.h"

#include <optional>
#include <string>

namespace kw::ui {

// The text entered, or nothing when the user cancelled. The dialog's texts are translated
// through Theme; Owner is the window it blocks (HWND).
std::optional<std::u16string> AskLine(void* Owner, TTheme& Theme, const std::u16string& Caption,
                                      const std::u16string& Prompt, const std::u16string& Initial);

} // namespace kw::ui
