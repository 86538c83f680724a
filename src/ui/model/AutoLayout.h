// The auto-layout panels: a box tree with positions, and the horizontal and vertical lists that
// place their children side by side or stacked. Pure arithmetic: the window's controls derive from
// TLayoutBox and move their own windows when ApplyBounds is called.
#pragma once

#include <string>
#include <vector>

namespace kw::ui {

enum TAlign : unsigned char { alNone, alTop, alBottom, alLeft, alRight, alClient };

// What kind of control a box is; lists put a separator between neighbours of different kinds and
// give labels and memos their extra margins.
enum TBoxKind : unsigned char {
    bkOther,
    bkPanel,
    bkList,
    bkLabel,
    bkMemo,
    bkEdit,
    bkCheckBox,
    bkRadio,
    bkButton
};

struct TMargins {
    int Left = 3, Top = 3, Right = 3, Bottom = 3;
};

class TLayoutBox {
public:
    explicit TLayoutBox(TBoxKind Kind = bkOther) : FKind(Kind) {}
    virtual ~TLayoutBox();
    TLayoutBox(const TLayoutBox&) = delete;
    TLayoutBox& operator=(const TLayoutBox&) = delete;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void SetLeft(int V) { SetBounds(V, FTop, FWidth, FHeight); }
    void SetTop(int V) { SetBounds(FLeft, V, FWidth, FHeight); }
    void SetWidth(int V) { SetBounds(FLeft, FTop, V, FHeight); }
    void SetHeight(int V) { SetBounds(FLeft, FTop, FWidth, V); }

    bool Visible() const { return FVisible; }
    void SetVisible(bool V);
    TBoxKind Kind() const { return FKind; }

    int Tag = 0;
    TMargins Margins;
    bool AlignWithMargins = false;
    TAlign Align = alNone;
    // A label that sizes itself to its text; a list that stretches its children turns this off.
    bool AutoSizeText = false;

    // The children in layout order (not owned), kept in step by SetParent.
    TLayoutBox* Parent() const { return FParent; }
    void SetParent(TLayoutBox* NewParent);
    const std::vector<TLayoutBox*>& Children() const { return FControlList; }
    int GetControlIndex(const TLayoutBox* Child) const;
    void SetControlIndex(TLayoutBox* Child, int Index);

    // Lays out the children; boxes without layout of their own do nothing.
    virtual void AdjustControls(bool /*ForceUpdate*/) {}
    // The height of one text line in this box's font (labels use it as their least height).
    virtual int LineHeight() const { return 15; }

protected:
    // Called after the bounds or the visibility changed: controls move or hide their window here.
    // A box without a window passes the change on, since its children's windows sit in an
    // ancestor's window and move with it.
    virtual void ApplyBounds() {
        for (TLayoutBox* c : FControlList)
            c->ApplyBounds();
    }
    virtual void ApplyVisible() {
        for (TLayoutBox* c : FControlList)
            c->ApplyVisible();
    }
    // Called after the size changed; panels lay their children out again.
    virtual void SizeChanged() {}
    // A child changed its size or visibility.
    virtual void ChildChanged() {}

private:
    TBoxKind FKind;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    TLayoutBox* FParent = nullptr;
    std::vector<TLayoutBox*> FControlList;
};

// A panel that can shrink-wrap its children.
class TGUIPanel : public TLayoutBox {
public:
    explicit TGUIPanel(TBoxKind Kind = bkPanel) : TLayoutBox(Kind) {}
    bool AutoSizeW() const { return FAutoSizeW; }
    bool AutoSizeH() const { return FAutoSizeH; }
    virtual void SetAutoSizeW(bool V);
    virtual void SetAutoSizeH(bool V);
    void AdjustControls(bool ForceUpdate) override;

protected:
    void SizeChanged() override { AdjustControls(false); }
    void ChildChanged() override { AdjustControls(false); }
    bool FAutoSizeW = false, FAutoSizeH = false;
};

class TCustomGUIPanelList : public TGUIPanel {
public:
    TCustomGUIPanelList() : TGUIPanel(bkList) {}

    bool ResizeControls() const { return FResizeControls; }
    virtual void SetResizeControls(bool V);
    void SetIgnoreInvisibleControls(bool V) { Set(FIgnoreInvisible, V); }
    void SetSortByTags(bool V) { Set(FSortByTags, V); }
    void SetReverseFill(bool V) { Set(FReverseFill, V); }
    void SetMarginTop(int V) { Set(FMarginTop, V); }
    void SetMarginLeft(int V) { Set(FMarginLeft, V); }
    void SetMarginSeparator(int V) { Set(FMarginSeparator, V); }
    int MarginTop() const { return FMarginTop; }
    int MarginLeft() const { return FMarginLeft; }

    // Multiplies every margin by Num / Den (a move to a monitor with another scale).
    virtual void ScaleMargins(int Num, int Den);

    void BeginUpdate() { ++FUpdateLock; }
    void EndUpdate();

    float GetAverageControlWidth() const;
    int GetBottomControlTop(bool PlusItsHeight) const;
    int GetVisibleControlCount() const;
    // How many layouts really ran (the signature test skips the rest).
    int LayoutCount() const { return FLayoutCount; }

protected:
    template <class T> void Set(T& Field, T V) {
        Field = V;
        AdjustControls(false);
    }
    std::vector<TLayoutBox*> Collect(bool Horizontal) const;
    std::string Signature(int MainMargin) const;
    // Runs Layout when nothing blocks it and the signature changed.
    void Run(bool ForceUpdate, int MainMargin);
    virtual void Layout(const std::vector<TLayoutBox*>& Items) = 0;
    virtual std::string ExtraSignature() const { return {}; }

    bool FResizeControls = false, FIgnoreInvisible = true, FSortByTags = false, FReverseFill = false;
    int FMarginTop = 5, FMarginLeft = 5, FMarginSeparator = 0;
    int FUpdateLock = 0;
    bool FAdjusting = false;
    int FLayoutCount = 0;
    std::string FLastAdjustState;
};

class TGUIPanelHList final : public TCustomGUIPanelList {
public:
    void SetMarginHorizontal(int V) { Set(FMarginHorizontal, V); }
    void SetAutoSizeW(bool V) override;
    void SetAutoSizeH(bool V) override;
    void SetResizeControls(bool V) override;
    void AdjustControls(bool ForceUpdate) override { Run(ForceUpdate, FMarginHorizontal); }
    void ScaleMargins(int Num, int Den) override;

private:
    void Layout(const std::vector<TLayoutBox*>& Items) override;
    int FMarginHorizontal = 5;
};

class TGUIPanelVList final : public TCustomGUIPanelList {
public:
    void SetMarginVertical(int V) { Set(FMarginVertical, V); }
    void SetExtraLabelMargin(int V) { Set(FExtraLabelMargin, V); }
    void SetExtraLabelSeparation(int V) { Set(FExtraLabelSeparation, V); }
    void SetExtraMemoMargin(int V) { Set(FExtraMemoMargin, V); }
    void SetAutoSizeW(bool V) override;
    void SetAutoSizeH(bool V) override;
    void SetResizeControls(bool V) override;
    void AdjustControls(bool ForceUpdate) override { Run(ForceUpdate, FMarginVertical); }
    void ScaleMargins(int Num, int Den) override;

private:
    void Layout(const std::vector<TLayoutBox*>& Items) override;
    std::string ExtraSignature() const override;
    int FMarginVertical = 5, FExtraLabelMargin = 0, FExtraLabelSeparation = 0, FExtraMemoMargin = 0;
};

} // namespace kw::ui
