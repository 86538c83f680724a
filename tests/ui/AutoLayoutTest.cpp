// The auto-layout lists on plain boxes: placement order, margins, separators, hidden children,
// reverse fill, stretching, shrink-wrap, and the signature that skips needless layouts.
#include "ui/model/AutoLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kw::ui {
namespace {

// Owns the test's children through unique_ptr, so the references Add returns stay valid as the
// vector grows.
struct TBoxes {
    std::vector<std::unique_ptr<TLayoutBox>> Items;
    TLayoutBox& Add(TLayoutBox& Parent, TBoxKind Kind, int W, int H, int Tag = 0) {
        Items.push_back(std::make_unique<TLayoutBox>(Kind));
        TLayoutBox& b = *Items.back();
        // Size and tag are set before the box joins its parent.
        b.SetBounds(0, 0, W, H);
        b.Tag = Tag;
        b.SetParent(&Parent);
        return b;
    }
};

// The tags (1, 15, 20) sort the children against their set positions. Each is placed at 15, then
// 15+150+5=170, then 170+150+5=325. The shrink-wrapped width adds the same 15 margin at the far
// end: 15+450+10+15=490.
TEST(AutoLayout, HorizontalListPlacesByTagRegardlessOfPosition) {
    TGUIPanelHList list;
    list.SetBounds(0, 0, 600, 40);
    list.SetSortByTags(true);
    list.SetMarginLeft(15);
    list.SetMarginHorizontal(5);
    TBoxes b;
    TLayoutBox& c = b.Add(list, bkButton, 150, 25, 20);
    TLayoutBox& a = b.Add(list, bkButton, 150, 25, 1);
    TLayoutBox& m = b.Add(list, bkButton, 150, 25, 15);
    c.SetLeft(0);
    a.SetLeft(400);
    list.AdjustControls(true);
    EXPECT_EQ(a.Left(), 15);
    EXPECT_EQ(m.Left(), 170);
    EXPECT_EQ(c.Left(), 325);

    list.SetAutoSizeW(true);
    EXPECT_EQ(list.Width(), 15 + 3 * 150 + 2 * 5 + 15);
}

TEST(AutoLayout, HorizontalListCentresOnTallestOrStretches) {
    TGUIPanelHList list;
    list.SetBounds(0, 0, 400, 60);
    TBoxes b;
    TLayoutBox& small = b.Add(list, bkLabel, 50, 10);
    TLayoutBox& tall = b.Add(list, bkButton, 50, 30);
    tall.SetLeft(100);
    list.AdjustControls(true);
    EXPECT_EQ(tall.Top(), 5);
    // The short child is centred on the tallest one: 5 + (30 - 10) / 2 = 15.
    EXPECT_EQ(small.Top(), 15 + 5 - 5);

    list.SetResizeControls(true);
    EXPECT_EQ(small.Top(), 5);
    // Stretching fills the height inside both 5 margins: 60 - 2*5 = 50.
    EXPECT_EQ(small.Height(), 50);
    EXPECT_EQ(tall.Height(), 50);

    list.SetAutoSizeH(true); // refuses to chase its stretched children
    EXPECT_FALSE(list.ResizeControls());
    // Turning on auto height switches stretching off, then wraps the 50-high children: 5 + 50 + 5
    // = 60.
    EXPECT_EQ(list.Height(), 2 * 5 + 50);
}

TEST(AutoLayout, VerticalListStacksAndShrinkWraps) {
    TGUIPanelVList list;
    list.SetBounds(0, 0, 300, 500);
    TBoxes b;
    TLayoutBox& a = b.Add(list, bkButton, 100, 25);
    TLayoutBox& c = b.Add(list, bkButton, 100, 30);
    c.SetTop(100);
    list.SetAutoSizeH(true);
    EXPECT_EQ(a.Top(), 5);
    // Without tags, order follows position (a at 0, c at 100). c goes below a: 5 + 25 + 5 = 35.
    EXPECT_EQ(c.Top(), 35);
    EXPECT_EQ(list.Height(), 76);
}

TEST(AutoLayout, InvisibleChildrenTakeNoRoomOnlyWhenIgnored) {
    TGUIPanelVList list;
    list.SetBounds(0, 0, 300, 500);
    list.SetSortByTags(true);
    TBoxes b;
    TLayoutBox& a = b.Add(list, bkButton, 100, 20, 1);
    TLayoutBox& hidden = b.Add(list, bkButton, 100, 20, 2);
    TLayoutBox& c = b.Add(list, bkButton, 100, 20, 3);
    hidden.SetVisible(false);
    EXPECT_EQ(a.Top(), 5);
    // The hidden child takes no room by default, so c follows a directly: 5 + 20 + 5 = 30.
    EXPECT_EQ(c.Top(), 30);
    list.SetIgnoreInvisibleControls(false);
    // Turning the option off lays the list out again at once; hidden takes 30 and c moves to 30 +
    // 20 + 5 = 55.
    EXPECT_EQ(hidden.Top(), 30);
    EXPECT_EQ(c.Top(), 55);
}

TEST(AutoLayout, SeparatorOnlyBetweenDifferentKinds) {
    TGUIPanelVList list;
    list.SetBounds(0, 0, 300, 500);
    list.SetSortByTags(true);
    list.SetMarginSeparator(5);
    TBoxes b;
    TLayoutBox& label = b.Add(list, bkLabel, 100, 15, 1);
    TLayoutBox& box1 = b.Add(list, bkCheckBox, 100, 20, 2);
    TLayoutBox& box2 = b.Add(list, bkCheckBox, 100, 20, 3);
    EXPECT_EQ(label.Top(), 5);
    // The label-to-checkbox change of kind adds the 5 separator to the 5 spacing: 5 + 15 + 5 + 5 =
    // 30. The two checkboxes share a kind, so box2 gets spacing only.
    EXPECT_EQ(box1.Top(), 5 + 15 + 5 + 5);
    EXPECT_EQ(box2.Top(), box1.Top() + 20 + 5);

    list.SetExtraLabelSeparation(7); // takes effect at once; labels only
    list.SetExtraLabelMargin(4);
    b.Add(list, bkLabel, 100, 15, 4);
    // The new label follows a checkbox, so it gets the spacing, the separator and the 7 extra: 55
    // + 20 + 5 + 5 + 7 = 92.
    EXPECT_EQ(list.Children().back()->Top(), box2.Top() + 20 + 5 + 5 + 7);
    EXPECT_EQ(label.Left(), 5 + 4);
    EXPECT_EQ(box1.Left(), 5);
}

TEST(AutoLayout, ReverseFillStartsAtTheFarEdge) {
    TGUIPanelHList list;
    list.SetBounds(0, 0, 500, 40);
    list.SetReverseFill(true);
    list.SetMarginLeft(10);
    TBoxes b;
    TLayoutBox& first = b.Add(list, bkButton, 100, 20);
    TLayoutBox& second = b.Add(list, bkButton, 80, 20);
    first.SetLeft(300);
    second.SetLeft(10);
    list.AdjustControls(true);
    // Reverse order by left edge: the rightmost child is placed first, against the right margin.
    EXPECT_EQ(first.Left(), 500 - 10 - 1 - 100);
    // first's left edge (300) is right of second's (10), so first is placed first: 500 - 10 - 1 -
    // 100 = 389. second follows at 389 - 5 - 80 = 304.
    EXPECT_EQ(second.Left(), first.Left() - 5 - 80);
}

TEST(AutoLayout, ResizeControlsStretchesChildrenAndMakesLabelsOneLineHigh) {
    TGUIPanelVList list;
    list.SetBounds(0, 0, 300, 500);
    list.SetExtraMemoMargin(6);
    TBoxes b;
    TLayoutBox& label = b.Add(list, bkLabel, 10, 2);
    TLayoutBox& memo = b.Add(list, bkMemo, 10, 80);
    memo.SetTop(50);
    list.SetResizeControls(true);
    EXPECT_EQ(label.Width(), 300 - 2 * 5);
    // The label's set height of 2 is replaced by a height of 15.
    EXPECT_EQ(label.Height(), 15);
    EXPECT_EQ(memo.Left(), 11);
    // The memo margin is 5 + 6 = 11 on each side, giving a width of 300 - 22 = 278.
    EXPECT_EQ(memo.Width(), 300 - 2 * 11);
}

TEST(AutoLayout, NestedListsLayOutInnermostFirst) {
    TGUIPanelVList page;
    page.SetBounds(0, 0, 400, 600);
    page.SetResizeControls(true);
    page.SetSortByTags(true);
    auto row = std::make_unique<TGUIPanelHList>();
    row->SetBounds(0, 0, 10, 10);
    row->Tag = 1;
    row->SetAutoSizeH(true);
    row->SetParent(&page);
    TBoxes b;
    b.Add(*row, bkButton, 50, 40);
    TLayoutBox& after = b.Add(page, bkLabel, 100, 20, 2);
    page.AdjustControls(true);
    EXPECT_EQ(row->Width(), 390);
    // The row wraps its 40-high button (40 + 2*5 = 50) before the page places it, and the page
    // stretches the row to 400 - 2*5 = 390. The label then follows at 5 + 50 + 5 = 60.
    EXPECT_EQ(row->Height(), 50);
    EXPECT_EQ(after.Top(), 5 + 50 + 5);
}

TEST(AutoLayout, UnchangedSignatureSkipsTheLayoutAndUpdatesBatch) {
    TGUIPanelVList list;
    list.SetBounds(0, 0, 300, 500);
    TBoxes b;
    b.Add(list, bkButton, 100, 20);
    const int before = list.LayoutCount();
    list.AdjustControls(false);
    list.AdjustControls(false);
    // With nothing changed, the signature matches and both calls skip the layout.
    EXPECT_EQ(list.LayoutCount(), before);

    list.BeginUpdate();
    list.BeginUpdate();
    TLayoutBox& x = b.Add(list, bkButton, 100, 20);
    x.SetTop(200);
    list.EndUpdate();
    EXPECT_EQ(list.LayoutCount(), before);
    list.EndUpdate();
    // Updates nest: only the outermost EndUpdate lays out, once, placing x at 5 + 20 + 5 = 30
    // despite its SetTop(200).
    EXPECT_EQ(list.LayoutCount(), before + 1);
    EXPECT_EQ(x.Top(), 30);
}

TEST(AutoLayout, AutoSizeRefusedByAlignment) {
    TGUIPanelVList top;
    top.Align = alTop;
    top.SetAutoSizeW(true);
    // A top-aligned list has its width set by the alignment, and a left-aligned one its height, so
    // each auto size is refused.
    EXPECT_FALSE(top.AutoSizeW());
    TGUIPanelHList left;
    left.Align = alLeft;
    left.SetAutoSizeH(true);
    EXPECT_FALSE(left.AutoSizeH());
}

TEST(AutoLayout, ControlIndexAndQueries) {
    TGUIPanelHList list;
    list.SetBounds(0, 0, 500, 40);
    TBoxes b;
    TLayoutBox& a = b.Add(list, bkButton, 100, 20);
    TLayoutBox& c = b.Add(list, bkButton, 50, 30);
    EXPECT_EQ(list.GetControlIndex(&c), 1);
    list.SetControlIndex(&c, 0);
    EXPECT_EQ(list.GetControlIndex(&c), 0);
    EXPECT_EQ(list.GetControlIndex(nullptr), -1);
    // The average of 100 and 50 is 75.
    EXPECT_FLOAT_EQ(list.GetAverageControlWidth(), 75.f);
    EXPECT_EQ(list.GetVisibleControlCount(), 2);
    a.SetVisible(false);
    EXPECT_EQ(list.GetVisibleControlCount(), 1);
    // With a hidden, the bottom comes from c alone.
    EXPECT_EQ(list.GetBottomControlTop(true), c.Top() + 30);
    c.SetParent(nullptr);
    EXPECT_EQ(list.GetBottomControlTop(false), 0);
}

TEST(AutoLayout, PanelShrinkWrapsItsChildren) {
    TGUIPanel panel;
    panel.SetBounds(0, 0, 500, 500);
    TBoxes b;
    TLayoutBox& a = b.Add(panel, bkButton, 40, 20);
    TLayoutBox& c = b.Add(panel, bkButton, 40, 20);
    a.SetBounds(30, 10, 40, 20);
    c.SetBounds(100, 50, 40, 20);
    panel.SetAutoSizeW(true);
    panel.SetAutoSizeH(true);
    EXPECT_EQ(a.Left(), 0);
    EXPECT_EQ(a.Top(), 0);
    // The children shift so the top-left child sits at 0,0: a goes from (30,10) to (0,0) and c
    // from (100,50) to (70,40). The wrapped size is 70+40=110 by 40+20=60.
    EXPECT_EQ(panel.Width(), 110);
    EXPECT_EQ(panel.Height(), 60);
}

} // namespace
} // namespace kw::ui
