// What the pages of the main window are made of: one owner for every control of the window (they
// go in reverse order, before the window that hosts them), the kinds of control in the pages'
// style, the label columns lined up across a page, and the base of a page class with the steps
// every page takes alike (language, scheme, lock while a search runs).
#pragma once

#include "ui/Controls.h"
#include "ui/PageWindow.h"

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace kw::ui {

class TPageBuilder {
public:
    explicit TPageBuilder(TTheme& Theme) : Theme(Theme) {}
    ~TPageBuilder() { DestroyControls(); }
    TPageBuilder(const TPageBuilder&) = delete;
    TPageBuilder& operator=(const TPageBuilder&) = delete;

    TTheme& Theme;
    // Called by every edit box, check box and radio button these make when it changes: the
    // window's responsive pass.
    std::function<void()> Changed;

    template <class T, class... A> T& Make(TLayoutBox& Parent, int Tag, A&&... Args) {
        auto p = std::make_unique<T>(std::forward<A>(Args)...);
        T& r = *p;
        r.Tag = Tag;
        r.SetParent(&Parent);
        FOwned.push_back(std::move(p));
        return r;
    }
    template <class T> T& Ctl(TLayoutBox& Parent, int Tag) { return Make<T>(Parent, Tag, Theme); }
    TLabel& Heading(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key);
    TLabel& Tip(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key);
    TCheckBox& Check(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key);
    TRadioButton& Radio(TLayoutBox& Parent, int Tag, int Group, std::u16string_view Text,
                        std::string_view Key);
    THList& Row(TLayoutBox& Parent, int Tag);
    // A vertical part of a page that its owner shows or hides as a whole.
    TVList& Section(TLayoutBox& Parent, int Tag);
    // The label of a label/value row; its width is set with the others of its column.
    TLabel& RowLabel(THList& Row, int Tag);
    TEditBox& Edit(TLayoutBox& Parent, int Tag, int Width96);
    TEditBox& Memo(TLayoutBox& Parent, int Tag, bool ReadOnly = false);
    TGlyphButton& Button(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key);

    // A new column of row labels; RowLabel's labels go into the last one begun.
    void BeginLabelColumn() { FLabelColumns.emplace_back(); }
    void AddToLabelColumn(TLabel& Label) { FLabelColumns.back().push_back(&Label); }
    void AlignLabelColumns();

    // Destroys the controls, the last made first, while the windows that host them still exist.
    void DestroyControls();

private:
    std::vector<std::unique_ptr<TLayoutBox>> FOwned;
    std::vector<std::vector<TLabel*>> FLabelColumns;
};

// The scheme's colours for Ctl alone, and for everything below Box.
void ApplyControlColors(TControl& Ctl, TTheme& Theme);
void ApplyColorsBelow(TLayoutBox& Box, TTheme& Theme);
// The captions of Box and everything below it in the current language; the lists lay out once,
// innermost first, when all are in. Skip: boxes left out with all below them.
void TranslateTree(TLayoutBox& Box, const std::function<bool(const TLayoutBox*)>& Skip = {});

// What every page class shares: its page windows (one, or two for the Search page with Ignore).
class TWindowPage {
public:
    explicit TWindowPage(TPageBuilder& Builder) : FB(Builder) {}
    virtual ~TWindowPage() = default;
    TWindowPage(const TWindowPage&) = delete;
    TWindowPage& operator=(const TWindowPage&) = delete;

    virtual void Translate();
    void ApplyColors();
    // Controls that change the search are locked while it runs (labels stay as they are).
    void SetLocked(bool Locked);

protected:
    void AddPage(TPage& Page) { FPages.push_back(&Page); }
    TPageBuilder& FB;
    std::vector<TPage*> FPages;
};

} // namespace kw::ui
