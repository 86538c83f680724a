// Small drawing helpers the controls' painting shares.
#pragma once

#include "ui/controls/Control.h"

#include "ui/GdiPlusHeaders.h"

#include <cstdint>

namespace kw::ui {

inline COLORREF CR(TColor C) {
    return static_cast<COLORREF>(C);
}

inline Gdiplus::Color GpColor(TColor C) {
    return Gdiplus::Color(255, static_cast<BYTE>(RedOf(C)), static_cast<BYTE>(GreenOf(C)),
                          static_cast<BYTE>(BlueOf(C)));
}

inline void Fill(HDC Dc, int L, int T, int R, int B, TColor C) {
    if (R <= L || B <= T) return;
    const RECT r{L, T, R, B};
    // SetDCBrushColor keeps painting free of brush objects to create and release.
    ::SetDCBrushColor(Dc, CR(C));
    ::FillRect(Dc, &r, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

inline std::uint64_t Ticks() {
    return ::GetTickCount64();
}

// Text is measured on one memory DC for the life of the process (the UI thread's only): a screen DC
// fetched and released per measurement costs a server trip each under Wine.
HDC MeasureDc();

} // namespace kw::ui
