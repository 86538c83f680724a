// Window placement arithmetic.
#include "ui/model/Placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kw::ui {

// Thresholds run upwards so that a later one overrides an earlier: a 1920 x 1040 desktop gets 900
// x 800.
TSize MinimumWindowSize(int W, int H) {
    TSize s{600, 600};
    if (W > 800) s.Width = 700;
    if (W >= 1000) s.Width = 900;
    if (W > 2000) s.Width = 1200;
    if (W > 3000) s.Width = 1400;
    if (H > 800) s.Height = 700;
    if (H > 900) s.Height = 800;
    if (H > 2000) s.Height = 1000;
    if (H > 3000) s.Height = 1200;
    return s;
}

namespace {

// A rectangle of zero or negative size never counts as inside.
bool Inside(const TRect& R, const TRect& Area) {
    return R.Left >= Area.Left && R.Top >= Area.Top && R.Right() <= Area.Right() &&
           R.Bottom() <= Area.Bottom() && R.Width > 0 && R.Height > 0;
}

// The shared area in 64 bits; rectangles that only touch or are apart give 0.
long long Overlap(const TRect& A, const TRect& B) {
    const long long w = std::min(A.Right(), B.Right()) - std::max(A.Left, B.Left);
    const long long h = std::min(A.Bottom(), B.Bottom()) - std::max(A.Top, B.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

// A decimal whole number with an optional sign and blanks around it, within int.
std::optional<int> WholeNumber(std::u16string_view Text) {
    // Blanks and tabs are trimmed at both ends before the sign is read.
    while (!Text.empty() && (Text.front() == u' ' || Text.front() == u'\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == u' ' || Text.back() == u'\t'))
        Text.remove_suffix(1);
    bool negative = false;
    if (!Text.empty() && (Text.front() == u'-' || Text.front() == u'+')) {
        negative = Text.front() == u'-';
        Text.remove_prefix(1);
    }
    // An empty text or a lone sign is no number.
    if (Text.empty()) return std::nullopt;
    long long v = 0;
    for (const char16_t c : Text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
        // Checked after each digit, so the value cannot overflow and anything above the int
        // maximum is rejected; the int minimum itself is therefore rejected too.
        if (v > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return static_cast<int>(negative ? -v : v);
}

// Squared length of the gap between the rectangles on each axis, 0 when they overlap or touch;
// only its order matters.
long long Distance(const TRect& A, const TRect& B) {
    const long long dx = std::max({0, B.Left - A.Right(), A.Left - B.Right()});
    const long long dy = std::max({0, B.Top - A.Bottom(), A.Top - B.Bottom()});
    return dx * dx + dy * dy;
}

} // namespace

std::optional<TStoredBounds> StoredBoundsFromTexts(std::u16string_view Width, std::u16string_view Height,
                                                   std::u16string_view Left, std::u16string_view Top,
                                                   double Rate) {
    const auto w = WholeNumber(Width), h = WholeNumber(Height), l = WholeNumber(Left), t = WholeNumber(Top);
    // Negative left and top pass; the NaN-safe test on Rate rejects zero, negative and NaN rates.
    if (!w || !h || !l || !t || *w <= 0 || *h <= 0 || !(Rate > 0)) return std::nullopt;
    // The quotient is truncated toward zero: 1500 at rate 1.5 is 1000, 1001 is 667.
    auto scaled = [Rate](int V) { return static_cast<int>(V / Rate); };
    return TStoredBounds{scaled(*w), scaled(*h), scaled(*l), scaled(*t)};
}

TRect InitialWindowBounds(const TMonitor& Monitor, const std::optional<TStoredBounds>& Stored) {
    const TRect& wa = Monitor.WorkArea;
    // The minimum is taken from the smaller of the monitor and its work area.
    const TSize min = MinimumWindowSize(std::min(Monitor.Bounds.Width, wa.Width),
                                        std::min(Monitor.Bounds.Height, wa.Height));
    TRect r;
    // A 1920 x 1040 work area gives 1152 wide and 624 raised to the 800 minimum, then capped by
    // the work area, placed at 384, 120.
    r.Width = std::max(std::min(static_cast<int>(std::lround(wa.Width * 0.6)), 1200), min.Width);
    r.Height = std::max(std::min(static_cast<int>(std::lround(wa.Height * 0.6)), 800), min.Height);
    r.Width = std::min(r.Width, wa.Width);
    r.Height = std::min(r.Height, wa.Height);
    r.Left = wa.Left + (wa.Width - r.Width) / 2;
    r.Top = wa.Top + (wa.Height - r.Height) / 2;
    if (Stored && Stored->Width > 0 && Stored->Height > 0) {
        // The stored size is raised to the minimum before the inside test, so a raised window that
        // would cross the work area's edge is dropped in favour of the centred default.
        const TRect s{Stored->Left, Stored->Top, std::max(Stored->Width, min.Width),
                      std::max(Stored->Height, min.Height)};
        if (Inside(s, wa)) r = s;
    }
    return r;
}

// Ties in overlap keep the lower index; the distance pass runs only when no monitor overlaps, and
// an empty list returns -1.
int MonitorOf(const TRect& R, const std::vector<TMonitor>& Monitors) {
    int best = -1;
    long long bestOverlap = 0;
    for (std::size_t i = 0; i < Monitors.size(); ++i) {
        const long long o = Overlap(R, Monitors[i].WorkArea);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) return best;
    long long bestDist = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < Monitors.size(); ++i) {
        const long long d = Distance(R, Monitors[i].WorkArea);
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

TPlacement ValidatePlacement(const TPlacement& Current, const std::vector<TMonitor>& Monitors) {
    TPlacement p = Current;
    const int m = MonitorOf(p.Bounds, Monitors);
    if (m < 0) return p;
    const TRect& wa = Monitors[static_cast<std::size_t>(m)].WorkArea;
    if (wa.Width <= 0 || wa.Height <= 0) return p;
    // A 1000-pixel work area with a 1200 minimum lowers the minimum to 800.
    if (p.MinSize.Width > wa.Width) p.MinSize.Width = static_cast<int>(std::lround(wa.Width * 0.8));
    if (p.MinSize.Height > wa.Height) p.MinSize.Height = static_cast<int>(std::lround(wa.Height * 0.8));
    TRect& r = p.Bounds;
    // The lower bound is capped by the work area so that it never exceeds the upper bound, which
    // std::clamp requires.
    r.Width = std::clamp(r.Width, std::min(p.MinSize.Width, wa.Width), wa.Width);
    r.Height = std::clamp(r.Height, std::min(p.MinSize.Height, wa.Height), wa.Height);
    // The width is now no larger than the work area, so this range is never empty and the window
    // ends wholly inside.
    r.Left = std::clamp(r.Left, wa.Left, wa.Right() - r.Width);
    r.Top = std::clamp(r.Top, wa.Top, wa.Bottom() - r.Height);
    if (p.ShowsRestoreSymbol) {
        // Filling allows 10 pixels off in position and width and 20 in height.
        const bool fills = std::abs(r.Left - wa.Left) <= 10 && std::abs(r.Top - wa.Top) <= 10 &&
                           std::abs(r.Width - wa.Width) <= 10 && std::abs(r.Height - wa.Height) <= 20;
        if (!fills) p.ShowsRestoreSymbol = false;
    }
    return p;
}

} // namespace kw::ui
