// The drawn check box and radio button.
#pragma once

#include "ui/controls/Control.h"

#include <functional>

namespace kw::ui {

// Drawn check box and radio button that size themselves to their caption.
class TCheckBox : public TControl {
public:
    explicit TCheckBox(TTheme& Theme, bool Radio = false)
        : TControl(Theme, Radio ? bkRadio : bkCheckBox), FRadio(Radio) {}
    bool Checked() const { return FChecked; }
    void SetChecked(bool V);
    // Radio buttons of one group uncheck each other; 0 is no group.
    int Group = 0;
    std::function<void()> OnChange;
    void AdjustAutoSize();
    int GetSuggestedWidth();
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void MouseUp(bool Inside) override;
    void TextChanged() override { AdjustAutoSize(); }
    void MouseEnter() override { Invalidate(); }
    void MouseLeave() override { Invalidate(); }
    bool WantsFocus() const override { return true; }
    void Toggle();

private:
    bool FRadio;
    bool FChecked = false;
};

class TRadioButton final : public TCheckBox {
public:
    explicit TRadioButton(TTheme& Theme) : TCheckBox(Theme, true) {}
};

} // namespace kw::ui
