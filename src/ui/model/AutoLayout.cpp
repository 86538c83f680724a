// Auto-layout arithmetic of the panels and lists.
#include "ui/model/AutoLayout.h"

#include <algorithm>

namespace kw::ui {

TLayoutBox::~TLayoutBox() {
    for (TLayoutBox* c : FControlList)
        c->FParent = nullptr;
    if (FParent) {
        auto& list = FParent->FControlList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TLayoutBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    const bool sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    ApplyBounds();
    if (sized) {
        SizeChanged();
        if (FParent) FParent->ChildChanged();
    }
}

void TLayoutBox::SetVisible(bool V) {
    if (V == FVisible) return;
    FVisible = V;
    ApplyVisible();
    if (FParent) FParent->ChildChanged();
}

void TLayoutBox::SetParent(TLayoutBox* NewParent) {
    if (NewParent == FParent) return;
    if (FParent) {
        auto& list = FParent->FControlList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FParent->ChildChanged();
    }
    FParent = NewParent;
    if (FParent) {
        FParent->FControlList.push_back(this);
        FParent->ChildChanged();
    }
}

int TLayoutBox::GetControlIndex(const TLayoutBox* Child) const {
    auto it = std::find(FControlList.begin(), FControlList.end(), Child);
    return it == FControlList.end() ? -1 : static_cast<int>(it - FControlList.begin());
}

void TLayoutBox::SetControlIndex(TLayoutBox* Child, int Index) {
    const int from = GetControlIndex(Child);
    const int n = static_cast<int>(FControlList.size());
    if (from < 0 || Index < 0 || Index >= n || from == Index) return;
    FControlList.erase(FControlList.begin() + from);
    FControlList.insert(FControlList.begin() + Index, Child);
    AdjustControls(false);
}

// ---- Shrink-wrap ----------------------------------------------------------------------------------

void TGUIPanel::SetAutoSizeW(bool V) {
    FAutoSizeW = V;
    AdjustControls(false);
}

void TGUIPanel::SetAutoSizeH(bool V) {
    FAutoSizeH = V;
    AdjustControls(false);
}

void TGUIPanel::AdjustControls(bool) {
    if (Children().empty()) return;
    if (Align == alClient) FAutoSizeW = FAutoSizeH = false;
    if (Align == alTop || Align == alBottom) FAutoSizeW = false;
    if (Align == alLeft || Align == alRight) FAutoSizeH = false;
    if (!FAutoSizeW && !FAutoSizeH) return;
    int l = Children().front()->Left(), t = Children().front()->Top(), r = l, b = t;
    for (const TLayoutBox* c : Children()) {
        l = std::min(l, c->Left());
        t = std::min(t, c->Top());
        r = std::max(r, c->Left() + c->Width());
        b = std::max(b, c->Top() + c->Height());
    }
    for (TLayoutBox* c : Children())
        c->SetBounds(c->Left() - (FAutoSizeW ? l : 0), c->Top() - (FAutoSizeH ? t : 0), c->Width(),
                     c->Height());
    SetBounds(Left(), Top(), FAutoSizeW ? r - l : Width(), FAutoSizeH ? b - t : Height());
}

// ---- Lists ----------------------------------------------------------------------------------------

void TCustomGUIPanelList::SetResizeControls(bool V) {
    FResizeControls = V;
    AdjustControls(false);
}

namespace {
int ScaleOne(int V, int Num, int Den) {
    if (Den <= 0) return V;
    const long long x = static_cast<long long>(V) * Num;
    return static_cast<int>((x + (x >= 0 ? Den / 2 : -Den / 2)) / Den);
}
} // namespace

void TCustomGUIPanelList::ScaleMargins(int Num, int Den) {
    FMarginTop = ScaleOne(FMarginTop, Num, Den);
    FMarginLeft = ScaleOne(FMarginLeft, Num, Den);
    FMarginSeparator = ScaleOne(FMarginSeparator, Num, Den);
}

void TGUIPanelHList::ScaleMargins(int Num, int Den) {
    TCustomGUIPanelList::ScaleMargins(Num, Den);
    FMarginHorizontal = ScaleOne(FMarginHorizontal, Num, Den);
    AdjustControls(false);
}

void TGUIPanelVList::ScaleMargins(int Num, int Den) {
    TCustomGUIPanelList::ScaleMargins(Num, Den);
    FMarginVertical = ScaleOne(FMarginVertical, Num, Den);
    FExtraLabelMargin = ScaleOne(FExtraLabelMargin, Num, Den);
    FExtraLabelSeparation = ScaleOne(FExtraLabelSeparation, Num, Den);
    FExtraMemoMargin = ScaleOne(FExtraMemoMargin, Num, Den);
    AdjustControls(false);
}

void TCustomGUIPanelList::EndUpdate() {
    if (FUpdateLock <= 0) return;
    if (--FUpdateLock == 0) AdjustControls(false);
}

float TCustomGUIPanelList::GetAverageControlWidth() const {
    if (Children().empty()) return 0;
    double sum = 0;
    for (const TLayoutBox* c : Children())
        sum += c->Width();
    return static_cast<float>(sum / static_cast<double>(Children().size()));
}

int TCustomGUIPanelList::GetBottomControlTop(bool PlusItsHeight) const {
    const TLayoutBox* lowest = nullptr;
    for (const TLayoutBox* c : Children())
        if (c->Visible() && (!lowest || c->Top() > lowest->Top())) lowest = c;
    if (!lowest) return 0;
    return lowest->Top() + (PlusItsHeight ? lowest->Height() : 0);
}

int TCustomGUIPanelList::GetVisibleControlCount() const {
    return static_cast<int>(std::count_if(Children().begin(), Children().end(),
                                          [](const TLayoutBox* c) { return c->Visible(); }));
}

std::vector<TLayoutBox*> TCustomGUIPanelList::Collect(bool Horizontal) const {
    std::vector<TLayoutBox*> items;
    for (TLayoutBox* c : Children())
        if (c->Visible() || !FIgnoreInvisible) items.push_back(c);
    if (FSortByTags) {
        std::stable_sort(items.begin(), items.end(),
                         [](const TLayoutBox* a, const TLayoutBox* b) { return a->Tag < b->Tag; });
    } else {
        const bool rev = FReverseFill;
        std::stable_sort(
            items.begin(), items.end(), [Horizontal, rev](const TLayoutBox* a, const TLayoutBox* b) {
                const int pa = Horizontal ? a->Left() : a->Top(), pb = Horizontal ? b->Left() : b->Top();
                return rev ? pa > pb : pa < pb;
            });
    }
    return items;
}

std::string TCustomGUIPanelList::Signature(int MainMargin) const {
    std::string s;
    s.reserve(64 + Children().size() * 48);
    auto add = [&s](long long v) {
        s += std::to_string(v);
        s += ',';
    };
    add(Width());
    add(Height());
    add(static_cast<long long>(Children().size()));
    add(MainMargin);
    add(FMarginTop);
    add(FMarginLeft);
    add(FMarginSeparator);
    add(FResizeControls);
    add(FSortByTags);
    add(FReverseFill);
    add(FAutoSizeW);
    add(FAutoSizeH);
    add(FIgnoreInvisible);
    s += ExtraSignature();
    if (Parent()) {
        add(Parent()->Width());
        add(Parent()->Height());
    }
    for (const TLayoutBox* c : Children()) {
        s += '|';
        add(c->Width());
        add(c->Height());
        add(c->Left());
        add(c->Top());
        add(c->Margins.Left);
        add(c->Margins.Top);
        add(c->Margins.Right);
        add(c->Margins.Bottom);
        add(c->AlignWithMargins);
        add(c->Tag);
        add(c->Visible());
    }
    return s;
}

void TCustomGUIPanelList::Run(bool ForceUpdate, int MainMargin) {
    if (FUpdateLock > 0 || FAdjusting || Children().empty()) return;
    FAdjusting = true;
    try {
        // Innermost first, so that this list sees the final sizes of its children.
        for (TLayoutBox* c : Children())
            if (!c->Children().empty()) c->AdjustControls(false);
        if (ForceUpdate || Signature(MainMargin) != FLastAdjustState) {
            Layout(Collect(dynamic_cast<TGUIPanelHList*>(this) != nullptr));
            ++FLayoutCount;
            // Stored after the layout, so that the positions just set do not count as a change.
            FLastAdjustState = Signature(MainMargin);
        }
    } catch (...) {
        // A failed layout keeps the positions reached so far; the next request tries again.
        FLastAdjustState.clear();
    }
    FAdjusting = false;
}

void TGUIPanelHList::SetAutoSizeW(bool V) {
    if (Align == alClient || Align == alTop || Align == alBottom) V = false;
    FAutoSizeW = V;
    AdjustControls(false);
}

void TGUIPanelHList::SetAutoSizeH(bool V) {
    if (Align == alLeft || Align == alRight || Align == alClient) V = false;
    // Stretched children and a height taken from the tallest child would chase each other.
    if (V) FResizeControls = false;
    FAutoSizeH = V;
    AdjustControls(false);
}

void TGUIPanelHList::SetResizeControls(bool V) {
    if (V) FAutoSizeH = false;
    TCustomGUIPanelList::SetResizeControls(V);
}

void TGUIPanelHList::Layout(const std::vector<TLayoutBox*>& Items) {
    int tallest = 0;
    for (const TLayoutBox* c : Items)
        tallest = std::max(tallest, c->Height());
    const int m = tallest / 2;
    int x = FReverseFill ? Width() - FMarginLeft - 1 : FMarginLeft;
    const TLayoutBox* prev = nullptr;
    for (TLayoutBox* c : Items) {
        int top, h = c->Height();
        if (FResizeControls) {
            c->AutoSizeText = false;
            top = FMarginTop;
            h = Height() - 2 * FMarginTop;
        } else {
            top = m + FMarginTop - h / 2;
        }
        int gap = 0;
        if (prev) {
            if (prev->Kind() != c->Kind()) gap += FMarginSeparator;
            gap += FMarginHorizontal;
            if (c->AlignWithMargins) gap += c->Margins.Left;
        }
        int left;
        if (!FReverseFill) {
            x += gap;
            left = x;
            x += c->Width();
        } else {
            x -= c->Width() + gap;
            left = x;
        }
        c->SetBounds(left, top, c->Width(), h);
        prev = c;
    }
    x += FReverseFill ? -FMarginHorizontal : FMarginHorizontal;
    int w = Width(), h = Height();
    if (FAutoSizeH) {
        int all = 0;
        for (const TLayoutBox* c : Children())
            all = std::max(all, c->Height());
        h = 2 * FMarginTop + all;
    }
    if (FAutoSizeW) w = x + FMarginLeft - FMarginHorizontal;
    SetBounds(Left(), Top(), w, h);
}

void TGUIPanelVList::SetAutoSizeW(bool V) {
    if (Align == alClient || Align == alTop || Align == alBottom) V = false;
    // Children as wide as the list and a list as wide as its widest child would chase each other.
    if (V) FResizeControls = false;
    FAutoSizeW = V;
    AdjustControls(false);
}

void TGUIPanelVList::SetAutoSizeH(bool V) {
    if (Align == alLeft || Align == alRight || Align == alClient) V = false;
    FAutoSizeH = V;
    AdjustControls(false);
}

void TGUIPanelVList::SetResizeControls(bool V) {
    if (V) FAutoSizeW = false;
    TCustomGUIPanelList::SetResizeControls(V);
}

std::string TGUIPanelVList::ExtraSignature() const {
    return std::to_string(FExtraLabelMargin) + ',' + std::to_string(FExtraLabelSeparation) + ',' +
           std::to_string(FExtraMemoMargin) + ',';
}

void TGUIPanelVList::Layout(const std::vector<TLayoutBox*>& Items) {
    int y = FReverseFill ? Height() - FMarginTop - 1 : FMarginTop;
    const TLayoutBox* prev = nullptr;
    for (TLayoutBox* c : Items) {
        c->Align = alNone;
        int left = FMarginLeft;
        if (c->Kind() == bkLabel) left += FExtraLabelMargin;
        if (c->Kind() == bkMemo) left += FExtraMemoMargin;
        int w = c->Width(), h = c->Height();
        if (FResizeControls) {
            if (c->Kind() == bkLabel) h = std::max(h, c->LineHeight());
            w = Width() - 2 * left;
        }
        // Size first: a nested list lays itself out for its new width and may change its height.
        c->SetBounds(left, c->Top(), w, h);
        h = c->Height();
        int gap = 0;
        if (prev) {
            if (prev->Kind() != c->Kind()) gap += FMarginSeparator;
            gap += FMarginVertical;
            if (c->Kind() == bkLabel) gap += FExtraLabelSeparation;
            if (c->AlignWithMargins) gap += c->Margins.Top;
        }
        int top;
        if (!FReverseFill) {
            y += gap;
            top = y;
            y += h;
        } else {
            y -= h + gap;
            top = y;
        }
        c->SetBounds(left, top, c->Width(), c->Height());
        prev = c;
    }
    y += FReverseFill ? -FMarginVertical : FMarginVertical;
    int w = Width(), h = Height();
    if (FAutoSizeW) {
        w = 0;
        for (const TLayoutBox* c : Children())
            w = std::max(w, c->Width());
    }
    if (FAutoSizeH) h = y + Margins.Top + Margins.Bottom;
    SetBounds(Left(), Top(), w, h);
}

} // namespace kw::ui
