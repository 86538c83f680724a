// The results list on screen: one window that draws the visible rows of a TKwensaList as rounded
// cards on demand. Rows are never windows of their own, so the window and GDI objects stay the same
// whether the list holds ten rows or thousands. Hovering a row focuses it; the list keeps its own
// double-click timing (left button, both clicks on the same row by key).
#pragma once

#include "results/KwensaList.h"
#include "results/ListItem.h"
#include "ui/model/Palette.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct HWND__;
struct HFONT__;
struct HDC__;
struct HBITMAP__;
struct tagSCROLLBARINFO;

namespace kw::ui {

class TResultsListControl {
public:
    explicit TResultsListControl(TKwensaList& List);
    ~TResultsListControl();
    TResultsListControl(const TResultsListControl&) = delete;
    TResultsListControl& operator=(const TResultsListControl&) = delete;

    // Creates the child window (with its vertical scroll bar) inside Parent.
    bool Create(HWND__* Parent, int X, int Y, int W, int H, int Dpi);
    HWND__* Handle() const { return FWnd; }

    void SetDpi(int Dpi);
    void SetDark(bool Dark);
    // Fonts of the name line and of the other texts; not owned. Null goes back to the list's own.
    void SetFonts(HFONT__* Caption, HFONT__* Text);
    // The words of a hit's place in the window's language.
    void SetHitPlaceWords(THitPlaceWords Words) { FHitWords = std::move(Words); }

    // Call after the list changed (rows added, a filter pass, a sort, Clear). The row at the top of
    // the view and the focused row stay where they are, unless the view is at the very top.
    void ModelChanged();

    // Scrolling, in pixels from the top of the content.
    int ScrollPos() const { return FScrollY; }
    int ContentHeight() const { return FContentHeight; }
    void ScrollTo(int Y);
    // Scrolls the least so that the visible row VisIndex is wholly shown.
    void ScrollToRow(int VisIndex);
    // The visible row at a client point, or -1 for the space between and around the cards.
    int RowAt(int ClientX, int ClientY) const;
    // The card of a visible row in client coordinates (left, top, right, bottom).
    void RowRect(int VisIndex, int& L, int& T, int& R, int& B) const;
    // Visible index of the focused row, -1 when none.
    int FocusedIndex() const;

    // Click and double click (Enter too); the host reads the list's ItemFocused for the row.
    std::function<void()> OnClick;
    std::function<void(const TKwensaListItem& Item)> OnDblClick;
    // The menu at a screen point: right click, the menu key, Shift+F10.
    std::function<void(const TKwensaListItem& Item, int ScreenX, int ScreenY)> OnContextMenu;
    // A character typed on the list (type-to-filter).
    std::function<void(char16_t Ch)> OnChar;
    // Millisecond clock of the double-click timing; tests hand in their own.
    std::function<std::uint64_t()> TickSource;

    // The window procedure's share.
    std::intptr_t HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam);

private:
    THitPlaceWords FHitWords;
    struct TMetrics {
        int PadV = 5, PadH = 10, PadIcon = 20, IconSize = 24, Gap = 5, MinRowHeight = 10, Radius = 30;
        int CaptionH = 0, TextH = 0;
    };
    void MakeFonts();
    void DropFonts();
    void MeasureFonts();
    void Layout();
    // Rows that Layout placed and the list still has.
    int LaidOut() const;
    void UpdateScrollBar();
    void RememberAnchor();
    // Moves the view without touching the window's pixels.
    void SetScrollY(int Y);
    // Invalidates the cards whose place, row or highlight differ from what the window shows.
    void Sync();
    void InvalidateAll();
    // Draws the client rows Top to Bottom into Dc, whose first pixel row is the client's row Top.
    void Paint(HDC__* Dc, int W, int Top, int Bottom);
    void PaintIcon(void* Graphics, TListItemType Type, int X, int Y, int Size) const;
    // A sample card and the icons, drawn once per scheme and size, copied into every paint.
    void MakeSprites();
    void DropSprites();
    void PaintCard(HDC__* Dc, int L, int T, int R, int B, bool Hot);
    static int SpriteIconIndex(TListItemType Type);
    void FocusVisible(int VisIndex);
    bool KeyDown(unsigned Key);
    void MouseDown(int X, int Y, bool Left);
    int ClientHeight() const;
    int ClientWidth() const;
    std::uint64_t Now() const;

    TKwensaList& FList;
    HWND__* FWnd = nullptr;
    int FDpi = 96;
    bool FDark = false;
    int FScrollScheme = -1; // the scheme the system scroll bar was last given
    TPalette FPalette;
    TColor FBack = 0xFFFFFF, FRowBack = 0, FRowBorder = 0, FRowHot = 0, FRowHotBorder = 0;
    HFONT__* FOwnCaption = nullptr;
    HFONT__* FOwnText = nullptr;
    HFONT__* FCaption = nullptr;
    HFONT__* FText = nullptr;
    TMetrics FM;
    HDC__* FSpriteDc = nullptr;
    HBITMAP__* FSpriteBmp = nullptr;
    void* FSpriteOld = nullptr;
    int FSpriteCard = 0, FSpriteRow = 0;
    struct TRun {
        int From, To;
        TColor Colour;
    };
    struct TCardEdges {
        TColor Inside = 0;
        std::vector<TRun> Top, Bottom, Left, Right;
    };
    TCardEdges FCardEdges[2]; // plain, highlighted

    // Tops of the visible rows' cards in content coordinates, one more entry for the end.
    std::vector<int> FTops;
    int FContentHeight = 0;
    int FScrollY = 0;
    // The row at the top of the view and how far it is scrolled past, by key, so that rows added or
    // re-sorted above it do not move what the user is looking at.
    std::u16string FAnchorKey;
    int FAnchorOffset = 0;

    // What the window shows once the pending paint has run: the cards in the view, in client
    // coordinates. Rows are held by address, which stays the same until the list is cleared.
    struct TShownRow {
        const void* Row = nullptr;
        int Top = 0, Bottom = 0;
        bool Hot = false;
    };
    std::vector<TShownRow> FShown, FShownNext;
    std::uint64_t FShownGeneration = 0;
    void TakeShown(std::vector<TShownRow>& Out) const;
    // The scroll bar as last set, so that a batch that leaves it alone costs no redraw.
    int FBarMax = -1, FBarPage = -1, FBarPos = -1;
    // The bar's geometry when it was last drawn; null: draw it at the next change.
    std::unique_ptr<tagSCROLLBARINFO> FBarDrawn;

    std::uint64_t FLastDownTime = 0;
    std::u16string FLastDownKey;
    bool FTracking = false;
};

} // namespace kw::ui
