// The pages' controls, their label columns, and the steps every page takes alike.
#include "ui/PageBuilder.h"

#include <windows.h>

#include <algorithm>

namespace kw::ui {

// Headings take a top margin of S(8), which applies only because AlignWithMargins is set on the
// line before.
TLabel& TPageBuilder::Heading(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key) {
    TLabel& l = Ctl<TLabel>(Parent, Tag);
    l.Heading = true;
    l.SetText(Text, Key);
    l.AlignWithMargins = true;
    l.Margins.Top = Theme.S(8);
    return l;
}

TLabel& TPageBuilder::Tip(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key) {
    TLabel& l = Ctl<TLabel>(Parent, Tag);
    l.Tip = true;
    l.SetText(Text, Key);
    return l;
}

TCheckBox& TPageBuilder::Check(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key) {
    TCheckBox& c = Ctl<TCheckBox>(Parent, Tag);
    c.SetText(Text, Key);
    // The lambda reads Changed when the box changes, not when it is made. So Changed may be
    // assigned after the controls are built, and while it is empty a change does nothing.
    c.OnChange = [this] {
        if (Changed) Changed();
    };
    return c;
}

TRadioButton& TPageBuilder::Radio(TLayoutBox& Parent, int Tag, int Group, std::u16string_view Text,
                                  std::string_view Key) {
    TRadioButton& r = Ctl<TRadioButton>(Parent, Tag);
    r.Group = Group;
    r.SetText(Text, Key);
    // Same rule as Check: Changed is looked up at each change and may be empty.
    r.OnChange = [this] {
        if (Changed) Changed();
    };
    return r;
}

THList& TPageBuilder::Row(TLayoutBox& Parent, int Tag) {
    THList& h = Make<THList>(Parent, Tag);
    h.SetSortByTags(true);
    h.SetMarginLeft(0);
    h.SetMarginTop(0);
    h.SetMarginHorizontal(Theme.S(14));
    h.SetAutoSizeH(true);
    return h;
}

TVList& TPageBuilder::Section(TLayoutBox& Parent, int Tag) {
    TVList& v = Make<TVList>(Parent, Tag);
    v.SetResizeControls(true);
    v.SetSortByTags(true);
    v.SetMarginLeft(0);
    v.SetMarginTop(0);
    v.SetAutoSizeH(true);
    v.Margins = {0, 0, 0, 0};
    return v;
}

TLabel& TPageBuilder::RowLabel(THList& Row, int Tag) {
    TLabel& l = Ctl<TLabel>(Row, Tag);
    // Level with the text of the edit box beside it.
    l.AlignWithMargins = true;
    l.Margins.Top = Theme.S(4);
    return l;
}

TEditBox& TPageBuilder::Edit(TLayoutBox& Parent, int Tag, int Width96) {
    TEditBox& e = Make<TEditBox>(Parent, Tag, Theme, false);
    // Width96 goes through Theme.S like the fixed height of 26, so every size here scales with the
    // theme.
    e.SetBounds(0, 0, Theme.S(Width96), Theme.S(26));
    e.OnChange = [this] {
        if (Changed) Changed();
    };
    return e;
}

TEditBox& TPageBuilder::Memo(TLayoutBox& Parent, int Tag, bool ReadOnly) {
    TEditBox& e = Make<TEditBox>(Parent, Tag, Theme, true, ReadOnly);
    e.SetBounds(0, 0, Theme.S(200), Theme.S(150));
    // A read-only memo gets no change handler, so text set into it never triggers the responsive
    // pass.
    if (!ReadOnly)
        e.OnChange = [this] {
            if (Changed) Changed();
        };
    return e;
}

TGlyphButton& TPageBuilder::Button(TLayoutBox& Parent, int Tag, std::u16string_view Text,
                                   std::string_view Key) {
    TGlyphButton& b = Ctl<TGlyphButton>(Parent, Tag);
    b.SetText(Text, Key);
    b.SetBounds(0, 0, Theme.S(120), Theme.S(30));
    return b;
}

// Every label of a column as wide as the widest text in the current language, so that the boxes
// beside them line up; a column that would push its boxes off the page wraps its labels instead.
void TPageBuilder::AlignLabelColumns() {
    for (const auto& column : FLabelColumns) {
        // A column begun with BeginLabelColumn but given no labels is passed over.
        if (column.empty()) continue;
        TLayoutBox* row = column.front()->Parent();
        TLayoutBox* page = row ? row->Parent() : nullptr;
        // box is the widest visible control in the first label's row other than that label; it
        // stands for the boxes beside every label of the column.
        int box = 0;
        for (TLayoutBox* c : row->Children())
            if (c != column.front() && c->Visible()) box = std::max(box, c->Width());
        int widest = 0;
        for (TLabel* l : column) {
            int tw = 0, th = 0;
            MeasureText(Theme.Font(l->FontDelta, l->Bold), l->Text(), tw, th);
            widest = std::max(widest, tw);
        }
        // Example, at a scale where S returns its argument: page 600 and box 300 give room 600 -
        // 300 - 14 - 40 = 246. Widest text 100 gives w = clamp(106, 40, 246) = 106, while widest
        // 300 gives 246 and the labels wrap.
        const int room = (page ? page->Width() : 0) - box - Theme.S(14) - Theme.S(40);
        // When room falls below 40 the upper bound is raised to 40, so clamp always gets lower <=
        // upper and no label is narrower than S(40).
        const int w = std::clamp(widest + Theme.S(6), Theme.S(40), std::max(room, Theme.S(40)));
        // Only labels whose width differs are resized, so a second call in the same language sets
        // nothing.
        for (TLabel* l : column)
            if (l->Width() != w) l->SetWidth(w);
    }
}

void TPageBuilder::DestroyControls() {
    // Reverse order: a control is made after the parent it is placed in, so children go first and
    // each window is destroyed while the window hosting it still exists.
    for (auto it = FOwned.rbegin(); it != FOwned.rend(); ++it)
        it->reset();
    // clear drops the emptied pointers, so a second call, such as the destructor's, finds nothing
    // to do.
    FOwned.clear();
}

void ApplyControlColors(TControl& Ctl, TTheme& Theme) {
    const TPalette& p = Theme.Colors();
    Ctl.SetBackColor(p.PageBack);
    // Only these three kinds get more than the page background; the first dynamic_cast that
    // matches decides.
    if (auto* b = dynamic_cast<TGlyphButton*>(&Ctl)) {
        b->Color = p.ButtonFace;
        b->FocusColor = p.ButtonHover;
        b->ClickColor = p.ButtonPressed;
        b->BorderColor = p.ButtonBorder;
        b->FocusBorderColor = b->ClickBorderColor = p.ButtonFocusBorder;
        b->TextColor = p.Text;
        b->FontDelta = 1;
    } else if (auto* l = dynamic_cast<TColorPanel*>(&Ctl)) {
        l->TextColor = p.Text;
    } else if (auto* t = dynamic_cast<TLineButton*>(&Ctl)) {
        t->Color = t->BorderColor = t->FocusBorderColor = t->ClickBorderColor = p.PageBack;
        // The hover and pressed shade moves from the page background by 14 in a dark scheme and by
        // -10 in a light one, as LighterShade takes them.
        t->FocusColor = t->ClickColor = LighterShade(p.PageBack, p.Dark ? 14 : -10);
        t->TextColor = p.Text;
        t->FontDelta = 1;
        // Example: lines are 2 pixels at 192 DPI, and 1 at 96 DPI on a 1080-pixel-high screen.
        const bool thick = ::GetSystemMetrics(SM_CYSCREEN) > 2000 || Theme.Dpi() > 144;
        t->LineWidth = thick ? 2 : 1;
    }
    // ThemeChanged comes last, so the control sees all the colours set above together.
    Ctl.ThemeChanged();
}

void ApplyColorsBelow(TLayoutBox& Box, TTheme& Theme) {
    for (TLayoutBox* c : Box.Children()) {
        // Every box is walked, control or not, since layout boxes hold controls below them. Box
        // itself is not coloured, which is why ApplyColors colours each page first.
        if (auto* ctl = dynamic_cast<TControl*>(c)) ApplyControlColors(*ctl, Theme);
        ApplyColorsBelow(*c, Theme);
    }
}

void TranslateTree(TLayoutBox& Box, const std::function<bool(const TLayoutBox*)>& Skip) {
    // An empty Skip leaves nothing out. Skip is tested on children only, so Box itself is always
    // translated.
    const auto skipped = [&Skip](const TLayoutBox* b) { return Skip && Skip(b); };
    // Captions change size one by one; the lists lay out once, innermost first, when all are in.
    std::vector<TCustomGUIPanelList*> lists;
    std::vector<TLayoutBox*> all{&Box};
    // all grows while it is walked, giving a breadth-first order in which outer lists are begun
    // before the lists inside them.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (auto* l = dynamic_cast<TCustomGUIPanelList*>(all[i])) {
            l->BeginUpdate();
            lists.push_back(l);
        }
        for (TLayoutBox* ch : all[i]->Children())
            if (!skipped(ch)) all.push_back(ch);
    }
    std::vector<TLayoutBox*> stack{&Box};
    while (!stack.empty()) {
        TLayoutBox* b = stack.back();
        stack.pop_back();
        if (auto* c = dynamic_cast<TControl*>(b)) {
            c->Retranslate();
            c->ThemeChanged();
        }
        for (TLayoutBox* ch : b->Children())
            if (!skipped(ch)) stack.push_back(ch);
    }
    std::vector<TLayoutBox*> boxes{&Box};
    while (!boxes.empty()) {
        TLayoutBox* b = boxes.back();
        boxes.pop_back();
        // Check boxes size to their captions only in this third pass, after every caption is in.
        if (auto* cb = dynamic_cast<TCheckBox*>(b)) cb->AdjustAutoSize();
        for (TLayoutBox* ch : b->Children())
            if (!skipped(ch)) boxes.push_back(ch);
    }
    // Ending in reverse order of beginning finishes the innermost lists first, so each outer list
    // lays out with its inner lists' final sizes.
    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
        (*it)->EndUpdate();
}

void TWindowPage::Translate() {
    for (TPage* p : FPages)
        TranslateTree(*p);
}

void TWindowPage::ApplyColors() {
    for (TPage* p : FPages) {
        ApplyControlColors(*p, FB.Theme);
        ApplyColorsBelow(*p, FB.Theme);
    }
}

void TWindowPage::SetLocked(bool Locked) {
    for (TPage* p : FPages) {
        // The walk starts below p->Content, so the page and its content list keep their enabled
        // state.
        std::vector<TLayoutBox*> stack{&p->Content};
        while (!stack.empty()) {
            TLayoutBox* b = stack.back();
            stack.pop_back();
            for (TLayoutBox* c : b->Children()) {
                // Labels are never disabled; every other control, at any depth, gets !Locked.
                if (auto* ctl = dynamic_cast<TControl*>(c); ctl && !dynamic_cast<TLabel*>(c))
                    ctl->SetEnabled(!Locked);
                // Every child is descended into, labels included, so controls inside any box are
                // reached.
                stack.push_back(c);
            }
        }
    }
}

} // namespace kw::ui
