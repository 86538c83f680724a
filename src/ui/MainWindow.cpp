// The main window's frame, pages, scheme, placement, keys and its binding to the search session.
#include "ui/MainWindow.h"

#include "core/TextCompare.h"
#include "matching/TermMatchers.h"
#include "platform/win32/AppEnvironment.h"
#include "platform/win32/Win32Search.h"
#include "search/CommandLine.h"
#include "services/VersionCheck.h"
#include "ui/Controls.h"
#include "ui/ResultsPage.h"
#include "ui/model/Keyboard.h"
#include "ui/model/Metrics.h"
#include "ui/model/Placement.h"
#include "walkers/ResponsivePump.h"

#include "ui/GdiPlusHeaders.h"

#include <algorithm>
#include <dwmapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

namespace kw::ui {

namespace {

constexpr UINT WM_KW_AFTERSHOW_TIMER = 1;
constexpr UINT_PTR tmrAfterShow = 11, tmrEnvChange = 12, tmrResponsive = 13;
// The version check's answer is waiting in FVersionAnswer.
constexpr UINT WM_KW_VERSION_ANSWER = WM_APP + 40;
// What the window needs soon but not for its first picture.
constexpr UINT WM_KW_AFTER_PAINT = WM_APP + 41;
// How long closing waits for the search workers to finish.
constexpr ULONGLONG CloseWaitMs = 3000;

std::wstring Wide(std::u16string_view s) {
    return std::wstring(s.begin(), s.end());
}

// A page: a window of its own that scrolls its one vertical list.
class TPage final : public TControl {
public:
    TPage(TTheme& Theme, bool Scrolls) : TControl(Theme, bkPanel), FScrolls(Scrolls) {
        Content.SetResizeControls(true);
        Content.SetSortByTags(true);
        Content.SetMarginTop(Theme.S(10));
        Content.SetMarginLeft(Theme.S(16));
        Content.SetMarginVertical(Theme.S(5));
        Content.SetMarginSeparator(Theme.S(4));
        Content.SetExtraLabelSeparation(Theme.S(6));
    }
    TVList Content;
    // Scrolled to its end, the last control keeps a margin below it instead of sitting on the
    // page's edge.
    int ScrollHeight() const { return Content.Height() + (FScrolls ? FTheme.S(14) : 0); }
    void ScrollTo(int Pos) {
        const int maxPos = std::max(0, ScrollHeight() - Height());
        FPos = std::clamp(Pos, 0, maxPos);
        Content.SetTop(-FPos);
        NeedWindowsDownTo(FPos + Height());
        UpdateBar();
        if (FWnd) ::InvalidateRect(FWnd, nullptr, TRUE);
    }
    int ScrollPos() const { return FPos; }
    void Relayout() {
        const int bar = FScrolls ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
        Content.SetAutoSizeH(FScrolls);
        Content.SetBounds(0, -FPos, std::max(Width() - bar, 50), FScrolls ? Content.Height() : Height());
        Content.AdjustControls(false);
        ScrollTo(FPos);
    }
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override {
        if (Msg == WM_VSCROLL && FScrolls) {
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            si.fMask = SIF_ALL;
            ::GetScrollInfo(FWnd, SB_VERT, &si);
            int pos = FPos;
            switch (LOWORD(WParam)) {
            case SB_LINEUP:
                pos -= FTheme.S(30);
                break;
            case SB_LINEDOWN:
                pos += FTheme.S(30);
                break;
            case SB_PAGEUP:
                pos -= Height();
                break;
            case SB_PAGEDOWN:
                pos += Height();
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                pos = si.nTrackPos;
                break;
            default:
                break;
            }
            ScrollTo(pos);
            return true;
        }
        if (Msg == WM_CTLCOLORSTATIC || Msg == WM_CTLCOLOREDIT) return false;
        if (Msg == WM_NCHITTEST) return false;
        return TControl::HandleMessage(Msg, WParam, LParam, Result);
    }
    bool Scrolls() const { return FScrolls; }
    int ScrollScheme = -1;
    // At start-up only the controls in view get their windows before the first paint: those
    // from WindowsBelow down are made as soon as anything there can come into view.
    int WindowsBelow = std::numeric_limits<int>::max();
    void NeedWindowsDownTo(int Bottom);

protected:
    void Paint(HDcHandle Dc, int W, int H) override {
        const RECT r{0, 0, W, H};
        ::SetDCBrushColor(Dc, FBackColor);
        ::FillRect(Dc, &r, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    }
    void SizeChanged() override { Relayout(); }
    unsigned long ExtraStyle() const override { return FScrolls ? WS_VSCROLL : 0; }

private:
    void UpdateBar() {
        if (!FWnd || !FScrolls) return;
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = std::max(ScrollHeight() - 1, 0);
        si.nPage = static_cast<UINT>(std::max(Height(), 0));
        si.nPos = FPos;
        ::SetScrollInfo(FWnd, SB_VERT, &si, TRUE);
    }
    bool FScrolls;
    int FPos = 0;
};

struct TTabInfo {
    const char16_t* English;
    const char16_t* EnglishX;
    const char* Key;
    const char* KeyX;
    int Tag;
    bool Scrolls;
};

constexpr std::array<TTabInfo, pgCount> Tabs = {{
    {u"Results", u"Results ({1})", "Kwensa.button-results", "Kwensa.button-results-x", 1, false},
    {u"Search", u"Search ({1})", "Kwensa.button-search", "Kwensa.button-search-x", 15, true},
    {u"Saved searches", u"Saved searches ({1})", "Kwensa.button-saved", "Kwensa.button-saved-x", 20, false},
    {u"Ignore", u"Ignore ({1})", "Kwensa.button-ignore", "Kwensa.button-ignore-x", 25, true},
    {u"Search log", u"Search log ({1})", "Kwensa.button-log", "Kwensa.button-log-x", 30, false},
    {u"Settings", nullptr, "Kwensa.button-settings", nullptr, 999, true},
    {u"About", nullptr, "Kwensa.button-about", nullptr, 9991, true},
}};

std::u16string Replace1(std::u16string Text, const std::u16string& Value) {
    const auto p = Text.find(u"{1}");
    if (p != std::u16string::npos) Text.replace(p, 3, Value);
    return Text;
}

std::u16string Num(long long V) {
    const std::string s = std::to_string(V);
    return std::u16string(s.begin(), s.end());
}

int CountLines(const std::vector<std::u16string>& Lines) {
    int n = 0;
    for (const auto& l : Lines)
        if (!TrimLower(l).empty()) ++n;
    return n;
}

// Makes the windows of Box's controls. Below: those whose top lies there or lower (in the host
// window's pixels, Offset being Box's own) are left without one; returns whether any was.
bool CreateHandles(TLayoutBox& Box, int Below = std::numeric_limits<int>::max(), int Offset = 0) {
    bool left = false;
    for (TLayoutBox* c : Box.Children()) {
        // Pages come with EnsurePage.
        if (auto* page = dynamic_cast<TPage*>(c); page && !page->HasWindow()) continue;
        if (auto* ctl = dynamic_cast<TControl*>(c)) {
            if (Offset + ctl->Top() >= Below) {
                left = true;
                continue;
            }
            ctl->CreateHandle();
            CreateHandles(*c); // hosted by this control's window
        } else {
            left = CreateHandles(*c, Below, Offset + c->Top()) || left;
        }
    }
    return left;
}

// The windows CreateHandles left out, each slotted in after the one before it on the page.
void CreateLateHandles(TLayoutBox& Box, HWND& Previous) {
    for (TLayoutBox* c : Box.Children()) {
        auto* ctl = dynamic_cast<TControl*>(c);
        if (!ctl) {
            CreateLateHandles(*c, Previous);
            continue;
        }
        if (!ctl->HasWindow()) {
            ctl->CreateHandle();
            if (!ctl->HasWindow()) continue;
            // In the tab order where the control stands on the page, not at its end.
            ::SetWindowPos(ctl->Handle(), Previous ? Previous : HWND_TOP, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            CreateHandles(*ctl);
        }
        Previous = ctl->Handle();
    }
}

void TPage::NeedWindowsDownTo(int Bottom) {
    if (Bottom <= WindowsBelow) return;
    WindowsBelow = std::numeric_limits<int>::max();
    HWND previous = nullptr;
    CreateLateHandles(*this, previous);
}

} // namespace

// ---- The window -----------------------------------------------------------------------------------

struct TMainForm::TImpl final : public TControl, public ISearchView {
    explicit TImpl(TUiServices S);
    ~TImpl() override;

    TUiServices Services;
    TMemorySettings OwnSettings;
    TEnglishOnly OwnLanguages;
    TMemorySavedSearches OwnSaved;
    TNoWebServices OwnWeb;
    ISettingsSource& Settings() { return Services.Settings ? *Services.Settings : OwnSettings; }
    ILanguageSource& Languages() { return Services.Languages ? *Services.Languages : OwnLanguages; }
    ISavedSearches& Saved() { return Services.Saved ? *Services.Saved : OwnSaved; }
    IWebServices& Web() { return Services.Web ? *Services.Web : OwnWeb; }

    // The footer's version check: the click's state, and the answer handed over from the check's
    // thread.
    TFooterVersionCheck FFooterCheck;
    std::mutex FVersionAnswerLock;
    std::optional<std::pair<bool, std::u16string>> FVersionAnswer;
    void ShowFooterCheck();
    void FooterClick();
    void VersionAnswerArrived();

    TTheme Theme;
    // Owned controls; the layout boxes only point at them.
    std::vector<std::unique_ptr<TLayoutBox>> Owned;
    template <class T, class... A> T& Make(TLayoutBox& Parent, int Tag, A&&... Args) {
        auto p = std::make_unique<T>(std::forward<A>(Args)...);
        T& r = *p;
        r.Tag = Tag;
        r.SetParent(&Parent);
        Owned.push_back(std::move(p));
        return r;
    }
    template <class T> T& Ctl(TLayoutBox& Parent, int Tag) { return Make<T>(Parent, Tag, Theme); }
    TLabel& Heading(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key);
    TLabel& Tip(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key);
    TCheckBox& Check(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key);
    TRadioButton& Radio(TLayoutBox& Parent, int Tag, int Group, std::u16string_view Text,
                        std::string_view Key);
    THList& Row(TLayoutBox& Parent, int Tag);
    // The label of a label/value row; its width is set with the others of its column.
    TLabel& RowLabel(THList& Row, int Tag);
    std::vector<std::vector<TLabel*>> FLabelColumns;
    void AlignLabelColumns();
    TEditBox& Edit(TLayoutBox& Parent, int Tag, int Width96);
    TEditBox& Memo(TLayoutBox& Parent, int Tag, bool ReadOnly = false);
    TGlyphButton& Button(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key);
    // A page's windows are made when it is first shown (or reached into), not at start-up: most
    // sessions never open most pages. Until then its controls keep their state without windows.
    std::array<bool, pgCount> FPageBuilt{};
    // InViewFirst: the controls out of view get their windows after the first paint. LayOut: a
    // full layout pass follows, unless the caller runs one itself.
    void EnsurePage(int Page, bool InViewFirst = false, bool LayOut = true);
    bool PageLaidOut(int Page) const {
        return FPageBuilt[static_cast<std::size_t>(Page)] ||
               FTabLists[static_cast<std::size_t>(Page)]->Visible();
    }

    // Search session.
    TWin32EventLoop Loop;
    TWin32DirectoryLister Lister;
    TWin32WorkUnitLister UnitLister{Lister};
    TMemoryStoredPathCounts Counts;
    std::unique_ptr<TResultsPage> ResultsPg;
    TResultsPage& Results() { return *ResultsPg; }
    std::unique_ptr<TSearchSession> Session;
    // The taskbar button's progress; absent where the shell offers none.
    ITaskbarList3* Taskbar = nullptr;
    int FTaskbarState = -1;
    void TaskbarProgress(bool Visible, int Value);

    // Frame.
    TColorPanel* pnlTitle = nullptr;
    TMenuButton* btnMainMenu = nullptr;
    TCaptionButton *btnWinMin = nullptr, *btnWinMax = nullptr, *btnWinClose = nullptr;
    TColorPanel* pnlTabs = nullptr;
    THList* hlistTabs = nullptr;
    std::array<TLineButton*, pgCount> FTabButtons{};
    std::array<TPage*, pgCount> FTabLists{};
    TColorPanel* pnlBottom = nullptr;
    THList* hlistButtons = nullptr;
    TGlyphButton *btnStart = nullptr, *btnStop = nullptr, *btnClose = nullptr;
    TLabel* lblFooter = nullptr;
    TProgressBar* pbSearch = nullptr;

    // Search page.
    TCheckBox *chkFiles, *chkFolders, *chkKeys, *chkEntries;
    TEditBox *memSearch, *memSources;
    TLabel *lblSearchTip, *lblLogicCaption, *lblOrTip, *lblAndTip;
    THList* hlistLogic;
    TRadioButton *rdLogicOr, *rdLogicAnd;
    TCheckBox* chkProximity;
    TEditBox* edtProximity;
    TLayoutBox *sectSources, *sectNatural, *sectFiles, *sectEntries;
    TCheckBox *chkIgnoreSpecialChars, *chkIgnoreAccents, *chkLemmatize;
    TCheckBox *chkSearchByFilename, *chkMetaData, *chkFileSearchBySize, *chkFileExt, *chkSearchByContent;
    TEditBox *edtSourceDepth, *edtFileSize, *edtFileExt, *edtTextFileExts;
    THList *hlistSize, *hlistContent1, *hlistContent2;
    TRadioButton *rdSizeSmaller, *rdSizeLarger, *rdSizeEqual;
    TCheckBox *chkContentZip, *chkContentRar, *chkContentDoc, *chkContentOdt, *chkContentPdf, *chkContentEpub,
        *chkContentTxt;
    TLabel *lblTextExts, *lblZipHint;
    TCheckBox *chkEntryName, *chkEntryValue, *chkEntryType;
    THList *hlistTypes1, *hlistTypes2;
    std::array<TCheckBox*, 8> chkTypes{};
    // Ignore page.
    TEditBox *memIgnore, *memExclude;
    TLabel* lblIgnoreTip;
    // Log, results, saved, about.
    TEditBox* memLog;
    TListBox* lbSaved;
    TEditBox* edtSaveName;
    TLabel* lblSavedTip;
    TLabel* lblAbout;
    TLabel *lblSelf, *lblAdminMode, *lblContact, *lblWebsiteCaption, *lnkWebsite, *lblForumCaption, *lnkForum,
        *lblCliCaption;
    TEditBox* memCliInfo;
    void UI_Init_About();
    // Settings.
    TLabel* lblSettingsFile;
    TEditBox* edtSettingsFile;
    TCheckBox *chkHideBadRegHits, *chkSaveWindowPos, *chkHideTips, *chkHideCounts, *chkUseBigSearch,
        *chkUseCustomFontSize, *chkSaveSearch, *chkSaveSearchEx, *chkSaveIgnore;
    TEditBox* edtFontSize;
    TRadioButton *rdDarkModeSystem, *rdDarkModeAlways, *rdDarkModeNever;
    TCheckBox* chkUseNormalWindow;
    TRadioButton *rdDblOpenPath, *rdDblOpenFile, *rdDblCopy;
    TEditBox *edtMaxSeconds, *edtMaxResults, *edtMaxTimePerFile, *edtMaxSizeDoc, *edtMaxSizeZip;
    TListBox* lbTranslations;

    // The catalogue's window values; the controls are copied in before every save.
    TWindowSettings FWin;
    bool FUI_DarkMode = false;
    int FUI_ColorMode = 1;
    // The frame in effect: the system's sizeable frame, or our own title bar without one.
    bool FUseStandardWindow = false;
    void UI_ApplyWindowFrame();
    bool FSettingsLoaded = false;
    bool FClosing = false;
    bool FClosed = false;
    bool FLock_tmrAfterShow = false, FLock_tmrEnvChange = false, FLock_tmrResponsive = false;
    bool FInResponsive = false;
    std::u16string FCommandLine;
    std::u16string FLastEnvChngCheck;
    std::vector<std::pair<std::u16string, std::u16string>> FLanguages;
    TSize FMinSize{600, 600};
    bool FMaximized = false;

    void BuildFrame();
    void BuildSearchPage(TPage& P);
    void BuildIgnorePage(TPage& P);
    void BuildResultsPage(TPage& P);
    TResultsPageHooks ResultsPageHooks();
    void BuildSavedPage(TPage& P);
    void BuildLogPage(TPage& P);
    void BuildSettingsPage(TPage& P);
    void BuildAboutPage(TPage& P);

    void FormResize();
    void ShowPage(int Page);
    int ActivePage() const;
    void UI_Responsive();
    void UI_Translate();
    void UI_SetColorMode();
    void ApplyColors(TLayoutBox& Box);
    void KeyUp(int Key, bool Ctrl, bool Shift, bool Alt);
    void StartClick();
    void StopClick();
    void ResetClick();
    void CloseWindow();
    void ControlsToForm(TSearchForm& F);
    void FormToControls(const TSearchForm& F);
    void Settings_Load();
    void Settings_Save(bool Forced, bool Reload);
    void WindowToControls(const TWindowSettings& W);
    void UI_Init_SettingsFileInfo();
    void ControlsToWindow(TWindowSettings& W);
    void SavedSearch_Refresh();
    // The names as last read: every layout pass asks for them, and only this window changes them.
    std::vector<std::u16string> FSavedNames;
    std::vector<TMonitor> Monitors() const;
    void ValidatePlacement();
    void InitPlacement();
    bool PreTranslate(MSG& Msg);
    void ShowSysMenu();
    void BrowseFolder(TEditBox& Target);

    // ISearchView
    void ShowError(const std::u16string& Message, TSearchPage Page) override;
    void LogLine(const std::u16string& Line) override;
    void ClearLog() override;
    void SetFooter(const std::u16string& Text) override;
    void SetProgress(bool Visible, int Value) override;
    void StateChanged(TAppState State) override;
    // Every search start saves, asked or not.
    void SaveSettings() override { Settings_Save(true, false); }

    // TControl
    void CreateHandle() override;
    bool HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                       std::intptr_t& Result) override;

protected:
    void Paint(HDcHandle Dc, int W, int H) override;
    void ApplyBounds() override {}
    void ApplyVisible() override {}
    void SizeChanged() override { FormResize(); }
};

TMainForm::TImpl::TImpl(TUiServices S) : TControl(Theme, bkPanel), Services(S) {
    Theme.Translate = S.Translate ? S.Translate : &EnglishText;
    ResultsPg = std::make_unique<TResultsPage>(Theme, ResultsPageHooks());
    Session = std::make_unique<TSearchSession>(TSearchSession::TDeps{
        Loop, *this, *ResultsPg, UnitLister, Counts, MakeWin32WorkerFactory(Loop, Lister),
        [this](std::u16string_view p) { return Lister.FileSize(p); }, &Win32AccessibleRegistryHit});
}

TResultsPageHooks TMainForm::TImpl::ResultsPageHooks() {
    TResultsPageHooks h;
    h.IgnoreLines = [this] { return memIgnore->Lines(); };
    h.ExcludeLines = [this] { return memExclude->Lines(); };
    h.AppendIgnoreLine = [this](const std::u16string& l) { memIgnore->AppendLine(l); };
    h.AppendExcludeLine = [this](const std::u16string& l) { memExclude->AppendLine(l); };
    h.SearchLines = [this] { return memSearch->Lines(); };
    h.Website = [this] { return Web().Addresses().HomePage; };
    // The Settings page's choice as it stands, not as last saved.
    h.DblClickMode = [this] {
        return rdDblOpenPath->Checked() ? dblOpenPath : rdDblCopy->Checked() ? dblCopy : dblOpenFile;
    };
    h.PageShown = [this] { return ActivePage() == pgResults; };
    h.Searching = [this] { return Session->AppState() == asSearching; };
    h.StartVisible = [this] { return btnStart->Visible(); };
    h.CanReset = [this] {
        return Session->AppState() != asSearching &&
               (CountLines(memSearch->Lines()) > 0 || CountLines(memIgnore->Lines()) > 0 ||
                !(chkFiles->Checked() && chkFolders->Checked() && chkKeys->Checked() &&
                  chkEntries->Checked()) ||
                ResultsPg->Count() > 0 || !memLog->Value().empty());
    };
    h.IsUserAdmin = [] { return kw::IsUserAdmin(); };
    h.WindowCommand = [this](TResultsMenuCommand C) {
        if (C == mcStart) StartClick();
        if (C == mcStop) StopClick();
        if (C == mcReset) ResetClick();
        if (C == mcExit) CloseWindow();
    };
    // Tab captions follow the batches at most a few times a second.
    h.CountsChanged = [this] {
        if (FWnd && !FClosing) ::SetTimer(FWnd, tmrResponsive, 150, nullptr);
    };
    h.WindowWidth96 = [this] {
        RECT r{};
        if (FWnd) ::GetWindowRect(FWnd, &r);
        return ::MulDiv(r.right - r.left, 96, Theme.Dpi());
    };
    h.ExeFolder = [] {
        wchar_t buf[MAX_PATH * 4];
        const DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
        std::u16string p(buf, buf + n);
        const auto s = p.find_last_of(u'\\');
        return s == std::u16string::npos ? std::u16string() : p.substr(0, s + 1);
    };
    return h;
}

TMainForm::TImpl::~TImpl() {
    // The check's thread reports to this object: it ends first.
    Web().StopVersionCheck();
    SetResponsivePumpHost(nullptr, 0);
    ResultsPg->DestroyControls();
    if (Taskbar) Taskbar->Release();
    // Controls go before the window that hosts them.
    for (auto it = Owned.rbegin(); it != Owned.rend(); ++it)
        it->reset();
}

// ---- Building -------------------------------------------------------------------------------------

TLabel& TMainForm::TImpl::Heading(TLayoutBox& Parent, int Tag, std::u16string_view Text,
                                  std::string_view Key) {
    TLabel& l = Ctl<TLabel>(Parent, Tag);
    l.Heading = true;
    l.SetText(Text, Key);
    l.AlignWithMargins = true;
    l.Margins.Top = Theme.S(8);
    return l;
}

TLabel& TMainForm::TImpl::Tip(TLayoutBox& Parent, int Tag, std::u16string_view Text, std::string_view Key) {
    TLabel& l = Ctl<TLabel>(Parent, Tag);
    l.Tip = true;
    l.SetText(Text, Key);
    return l;
}

TCheckBox& TMainForm::TImpl::Check(TLayoutBox& Parent, int Tag, std::u16string_view Text,
                                   std::string_view Key) {
    TCheckBox& c = Ctl<TCheckBox>(Parent, Tag);
    c.SetText(Text, Key);
    c.OnChange = [this] { UI_Responsive(); };
    return c;
}

TRadioButton& TMainForm::TImpl::Radio(TLayoutBox& Parent, int Tag, int Group, std::u16string_view Text,
                                      std::string_view Key) {
    TRadioButton& r = Ctl<TRadioButton>(Parent, Tag);
    r.Group = Group;
    r.SetText(Text, Key);
    r.OnChange = [this] { UI_Responsive(); };
    return r;
}

THList& TMainForm::TImpl::Row(TLayoutBox& Parent, int Tag) {
    THList& h = Make<THList>(Parent, Tag);
    h.SetSortByTags(true);
    h.SetMarginLeft(0);
    h.SetMarginTop(0);
    h.SetMarginHorizontal(Theme.S(14));
    h.SetAutoSizeH(true);
    return h;
}

TLabel& TMainForm::TImpl::RowLabel(THList& Row, int Tag) {
    TLabel& l = Ctl<TLabel>(Row, Tag);
    // Level with the text of the edit box beside it.
    l.AlignWithMargins = true;
    l.Margins.Top = Theme.S(4);
    return l;
}

// Every label of a column as wide as the widest text in the current language, so that the boxes
// beside them line up; a column that would push its boxes off the page wraps its labels instead.
void TMainForm::TImpl::AlignLabelColumns() {
    for (const auto& column : FLabelColumns) {
        if (column.empty()) continue;
        TLayoutBox* row = column.front()->Parent();
        TLayoutBox* page = row ? row->Parent() : nullptr;
        int box = 0;
        for (TLayoutBox* c : row->Children())
            if (c != column.front() && c->Visible()) box = std::max(box, c->Width());
        int widest = 0;
        for (TLabel* l : column) {
            int tw = 0, th = 0;
            MeasureText(Theme.Font(l->FontDelta, l->Bold), l->Text(), tw, th);
            widest = std::max(widest, tw);
        }
        const int room = (page ? page->Width() : 0) - box - Theme.S(14) - Theme.S(40);
        const int w = std::clamp(widest + Theme.S(6), Theme.S(40), std::max(room, Theme.S(40)));
        for (TLabel* l : column)
            if (l->Width() != w) l->SetWidth(w);
    }
}

TEditBox& TMainForm::TImpl::Edit(TLayoutBox& Parent, int Tag, int Width96) {
    TEditBox& e = Make<TEditBox>(Parent, Tag, Theme, false);
    e.SetBounds(0, 0, Theme.S(Width96), Theme.S(26));
    e.OnChange = [this] { UI_Responsive(); };
    return e;
}

TEditBox& TMainForm::TImpl::Memo(TLayoutBox& Parent, int Tag, bool ReadOnly) {
    TEditBox& e = Make<TEditBox>(Parent, Tag, Theme, true, ReadOnly);
    e.SetBounds(0, 0, Theme.S(200), Theme.S(150));
    if (!ReadOnly) e.OnChange = [this] { UI_Responsive(); };
    return e;
}

TGlyphButton& TMainForm::TImpl::Button(TLayoutBox& Parent, int Tag, std::u16string_view Text,
                                       std::string_view Key) {
    TGlyphButton& b = Ctl<TGlyphButton>(Parent, Tag);
    b.SetText(Text, Key);
    b.SetBounds(0, 0, Theme.S(120), Theme.S(30));
    return b;
}

void TMainForm::TImpl::EnsurePage(int Page, bool InViewFirst, bool LayOut) {
    // Before the frame has its windows (the first layout at start-up) there is nothing to do yet.
    if (Page < 0 || Page >= pgCount || FPageBuilt[static_cast<std::size_t>(Page)] || !pnlTabs ||
        !pnlTabs->HasWindow())
        return;
    FPageBuilt[static_cast<std::size_t>(Page)] = true;
    TPage& p = *FTabLists[static_cast<std::size_t>(Page)];
    TDeferWindows defer(Theme);
    const bool shown = p.Visible();
    p.SetVisible(false);
    p.CreateHandle();
    // Where it would have been made with the others: under the tabs in the tab order, and under the
    // progress bar that overlaps the page's foot.
    ::SetWindowPos(p.Handle(), pnlTabs->Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (CreateHandles(p, InViewFirst ? p.Height() : std::numeric_limits<int>::max()))
        p.WindowsBelow = p.ScrollPos() + p.Height();
    p.SetVisible(shown);
    ApplyScrollBarScheme(p.Handle(), Theme.Colors().Dark, p.ScrollScheme);
    p.Relayout();
    if (Page == pgResults) ResultsPg->Relayout();
    // Sizes that depend on the other controls and on the language (button widths, label
    // columns, the height left to a page's last control) come from the full pass.
    if (LayOut && !FInResponsive) UI_Responsive();
}

void TMainForm::TImpl::BuildFrame() {
    pnlTitle = &Ctl<TColorPanel>(*this, 0);
    btnMainMenu = &Ctl<TMenuButton>(*pnlTitle, 0);
    btnMainMenu->OnClick = [this] { ShowSysMenu(); };
    btnWinMin = &Make<TCaptionButton>(*pnlTitle, 0, Theme, btMinimize);
    btnWinMax = &Make<TCaptionButton>(*pnlTitle, 0, Theme, btMaximize);
    btnWinClose = &Make<TCaptionButton>(*pnlTitle, 0, Theme, btClose);
    btnWinMin->OnClick = [this] { ::ShowWindow(FWnd, SW_MINIMIZE); };
    btnWinMax->OnClick = [this] { ::ShowWindow(FWnd, ::IsZoomed(FWnd) ? SW_RESTORE : SW_MAXIMIZE); };
    btnWinClose->OnClick = [this] { CloseWindow(); };
    pnlTitle->SetText(u"Kwensa", "");
    pnlTitle->TextAlignment = taLeft;

    pnlTabs = &Ctl<TColorPanel>(*this, 0);
    hlistTabs = &Make<THList>(*pnlTabs, 0);
    hlistTabs->SetSortByTags(true);
    hlistTabs->SetMarginLeft(Theme.S(6));
    hlistTabs->SetMarginTop(0);
    hlistTabs->SetMarginHorizontal(Theme.S(2));
    hlistTabs->SetResizeControls(true);
    for (int i = 0; i < pgCount; ++i) {
        TLineButton& b = Ctl<TLineButton>(*hlistTabs, Tabs[static_cast<std::size_t>(i)].Tag);
        b.SetText(Tabs[static_cast<std::size_t>(i)].English, Tabs[static_cast<std::size_t>(i)].Key);
        b.FadeInSteps = 10;
        b.FadeOutSteps = 5;
        b.ClickStepDelay = 5;
        b.LineMargin = 5;
        b.OnClick = [this, i] { ShowPage(i); };
        FTabButtons[static_cast<std::size_t>(i)] = &b;
        TPage& p = Make<TPage>(*this, 0, Theme, Tabs[static_cast<std::size_t>(i)].Scrolls);
        p.SetVisible(i == pgSearch);
        FTabLists[static_cast<std::size_t>(i)] = &p;
        p.Content.SetParent(&p);
    }
    pbSearch = &Ctl<TProgressBar>(*this, 0);
    pbSearch->SetVisible(false);

    pnlBottom = &Ctl<TColorPanel>(*this, 0);
    lblFooter = &Ctl<TLabel>(*pnlBottom, 0);
    lblFooter->Tip = true;
    lblFooter->OnClick = [this] { FooterClick(); };
    hlistButtons = &Make<THList>(*pnlBottom, 0);
    hlistButtons->SetReverseFill(true);
    hlistButtons->SetSortByTags(true);
    hlistButtons->SetMarginTop(0);
    hlistButtons->SetMarginLeft(0);
    hlistButtons->SetMarginHorizontal(Theme.S(10));
    btnClose = &Button(*hlistButtons, 1, u"Close", "Kwensa.button-close");
    btnStart = &Button(*hlistButtons, 2, u"Start search", "Kwensa.button-start");
    btnStart->DefaultButton = true;
    btnStop = &Button(*hlistButtons, 3, u"Stop search", "Kwensa.button-stop");
    btnStop->SetVisible(false);
    btnClose->OnClick = [this] { CloseWindow(); };
    btnStart->OnClick = [this] { StartClick(); };
    btnStop->OnClick = [this] { StopClick(); };

    BuildResultsPage(*FTabLists[pgResults]);
    BuildSearchPage(*FTabLists[pgSearch]);
    BuildSavedPage(*FTabLists[pgSaved]);
    BuildIgnorePage(*FTabLists[pgIgnore]);
    BuildLogPage(*FTabLists[pgLog]);
    BuildSettingsPage(*FTabLists[pgSettings]);
    BuildAboutPage(*FTabLists[pgAbout]);
}

void TMainForm::TImpl::BuildSearchPage(TPage& P) {
    TVList& v = P.Content;
    Heading(v, 10, u"Search for", "Kwensa.caption-search-for");
    THList& kinds = Row(v, 11);
    chkFiles = &Check(kinds, 1, u"Files", "Kwensa.search-files");
    chkFolders = &Check(kinds, 2, u"Folders", "Kwensa.search-folders");
    chkKeys = &Check(kinds, 3, u"Registry keys", "Kwensa.search-keys");
    chkEntries = &Check(kinds, 4, u"Registry entries", "Kwensa.search-entries");

    Heading(v, 20, u"Search terms", "Kwensa.caption-search-terms");
    lblSearchTip = &Tip(v, 21,
                        u"One term per line: words, file masks such as *.zip, or regular expressions between "
                        u"slashes. Press Ctrl+Enter to start.",
                        "Kwensa.search-tip");
    memSearch = &Memo(v, 22);

    lblLogicCaption = &Heading(v, 30, u"Search logic", "Kwensa.caption-search-logic");
    hlistLogic = &Row(v, 31);
    rdLogicOr = &Radio(*hlistLogic, 1, 1, u"OR: any term matches", "Kwensa.search-logic-or");
    rdLogicAnd = &Radio(*hlistLogic, 2, 1, u"AND: all terms match", "Kwensa.search-logic-and");
    chkProximity = &Check(*hlistLogic, 3, u"Proximity search, at most this many words apart:",
                          "Kwensa.search-proximity");
    edtProximity = &Edit(*hlistLogic, 4, 50);
    lblOrTip = &Tip(v, 32, u"A result needs to match one of the terms.", "Kwensa.search-or-tip");
    lblAndTip = &Tip(v, 33, u"A result needs to match every term.", "Kwensa.search-and-tip");

    auto& sources = Make<TVList>(v, 40);
    sectSources = &sources;
    sources.SetResizeControls(true);
    sources.SetSortByTags(true);
    sources.SetMarginLeft(0);
    sources.SetMarginTop(0);
    sources.SetAutoSizeH(true);
    sources.Margins = {0, 0, 0, 0};
    TLabel& srcCap =
        Heading(sources, 1, u"Search in these folders and registry keys", "Kwensa.caption-sources");
    srcCap.OnClick = [this] { BrowseFolder(*memSources); };
    memSources = &Memo(sources, 2);
    THList& srcButtons = Row(sources, 3);
    TGlyphButton& browse = Button(srcButtons, 1, u"Add a folder...", "Kwensa.button-add-folder");
    browse.OnClick = [this] { BrowseFolder(*memSources); };
    TGlyphButton& restore =
        Button(srcButtons, 2, u"Restore the default paths", "Kwensa.button-restore-paths");
    restore.OnClick = [this] { memSources->SetLines(DefaultStartPaths()); };

    auto& natural = Make<TVList>(v, 50);
    sectNatural = &natural;
    natural.SetResizeControls(true);
    natural.SetSortByTags(true);
    natural.SetMarginLeft(0);
    natural.SetMarginTop(0);
    natural.SetAutoSizeH(true);
    natural.Margins = {0, 0, 0, 0};
    Heading(natural, 1, u"Natural search", "Kwensa.caption-natural");
    chkIgnoreSpecialChars =
        &Check(natural, 2, u"Ignore special characters between words", "Kwensa.natural-chars");
    chkIgnoreAccents = &Check(natural, 3, u"Ignore accent characters", "Kwensa.natural-accents");
    chkLemmatize = &Check(natural, 4, u"Ignore derived words and conjugations", "Kwensa.natural-derived");

    auto& files = Make<TVList>(v, 60);
    sectFiles = &files;
    files.SetResizeControls(true);
    files.SetSortByTags(true);
    files.SetMarginLeft(0);
    files.SetMarginTop(0);
    files.SetAutoSizeH(true);
    files.Margins = {0, 0, 0, 0};
    Heading(files, 1, u"File options", "Kwensa.caption-file-options");
    chkSearchByFilename = &Check(files, 2, u"Search in file names", "Kwensa.files-by-name");
    chkMetaData =
        &Check(files, 3, u"Search in file properties (title, author, camera...)", "Kwensa.files-metadata");
    THList& depth = Row(files, 4);
    TLabel& depthLbl = RowLabel(depth, 1);
    FLabelColumns.push_back({&depthLbl});
    depthLbl.WordWrap = false;
    depthLbl.SetText(u"Maximum folder depth:", "Kwensa.files-depth");
    depthLbl.SetBounds(0, 0, Theme.S(170), Theme.S(20));
    edtSourceDepth = &Edit(depth, 2, 60);
    chkFileSearchBySize = &Check(files, 5, u"Filter by file size", "Kwensa.files-by-size");
    hlistSize = &Row(files, 6);
    rdSizeSmaller = &Radio(*hlistSize, 1, 2, u"Smaller than", "Kwensa.files-size-smaller");
    rdSizeLarger = &Radio(*hlistSize, 2, 2, u"Larger than", "Kwensa.files-size-larger");
    rdSizeEqual = &Radio(*hlistSize, 3, 2, u"Equal to", "Kwensa.files-size-equal");
    edtFileSize = &Edit(*hlistSize, 4, 110);
    chkFileExt = &Check(files, 7, u"Only these file extensions:", "Kwensa.files-by-ext");
    edtFileExt = &Edit(files, 8, 300);
    chkSearchByContent = &Check(files, 9, u"Search file contents", "Kwensa.files-by-content");
    hlistContent1 = &Row(files, 10);
    chkContentZip = &Check(*hlistContent1, 1, u"ZIP archives", "Kwensa.content-zip");
    chkContentRar = &Check(*hlistContent1, 2, u"RAR archives", "Kwensa.content-rar");
    chkContentDoc = &Check(*hlistContent1, 3, u"Word (.doc, .docx)", "Kwensa.content-doc");
    chkContentOdt = &Check(*hlistContent1, 4, u"OpenDocument (.odt)", "Kwensa.content-odt");
    hlistContent2 = &Row(files, 11);
    chkContentPdf = &Check(*hlistContent2, 1, u"PDF", "Kwensa.content-pdf");
    chkContentEpub = &Check(*hlistContent2, 2, u"EPUB", "Kwensa.content-epub");
    chkContentTxt = &Check(*hlistContent2, 3, u"Text files", "Kwensa.content-txt");
    lblZipHint = &Tip(files, 12, u"Archives are searched by the names inside them, documents by their text.",
                      "Kwensa.search-zipdoc-hint");
    lblTextExts = &Ctl<TLabel>(files, 13);
    lblTextExts->SetText(u"Text file extensions:", "Kwensa.content-txt-exts");
    edtTextFileExts = &Edit(files, 14, 300);

    auto& entries = Make<TVList>(v, 70);
    sectEntries = &entries;
    entries.SetResizeControls(true);
    entries.SetSortByTags(true);
    entries.SetMarginLeft(0);
    entries.SetMarginTop(0);
    entries.SetAutoSizeH(true);
    entries.Margins = {0, 0, 0, 0};
    Heading(entries, 1, u"Registry entry options", "Kwensa.caption-entry-options");
    chkEntryName = &Check(entries, 2, u"Search in entry names", "Kwensa.entries-name");
    chkEntryValue = &Check(entries, 3, u"Search in entry data", "Kwensa.entries-value");
    chkEntryType = &Check(entries, 4, u"Only these data types:", "Kwensa.entries-type");
    hlistTypes1 = &Row(entries, 5);
    hlistTypes2 = &Row(entries, 6);
    static constexpr const char16_t* typeNames[8] = {u"REG_SZ",    u"REG_EXPAND_SZ", u"REG_MULTI_SZ",
                                                     u"REG_DWORD", u"REG_QWORD",     u"REG_BINARY",
                                                     u"REG_LINK",  u"REG_NONE"};
    for (int i = 0; i < 8; ++i) {
        chkTypes[static_cast<std::size_t>(i)] = &Ctl<TCheckBox>(i < 4 ? *hlistTypes1 : *hlistTypes2, i);
        chkTypes[static_cast<std::size_t>(i)]->SetRawText(typeNames[i]);
    }
}

void TMainForm::TImpl::BuildIgnorePage(TPage& P) {
    TVList& v = P.Content;
    Heading(v, 1, u"Ignore results that contain", "Kwensa.caption-ignore");
    lblIgnoreTip = &Tip(v, 2, u"One term per line. Results that match an ignore term are left out.",
                        "Kwensa.ignore-tip");
    memIgnore = &Memo(v, 3);
    memIgnore->OnChange = [this] {
        UI_Responsive();
        ResultsPg->RequestBoxesChanged();
    };
    TLabel& ex = Heading(v, 4, u"Do not search in these folders and registry keys", "Kwensa.caption-exclude");
    ex.OnClick = [this] { BrowseFolder(*memExclude); };
    memExclude = &Memo(v, 5);
    memExclude->OnChange = [this] {
        UI_Responsive();
        ResultsPg->RequestBoxesChanged();
    };
    THList& buttons = Row(v, 6);
    TGlyphButton& browse = Button(buttons, 1, u"Add a folder...", "Kwensa.button-add-folder");
    browse.OnClick = [this] { BrowseFolder(*memExclude); };
    TGlyphButton& restore = Button(buttons, 2, u"Restore the default paths", "Kwensa.button-restore-paths");
    restore.OnClick = [this] { memExclude->SetLines(DefaultExcludePaths()); };
}

void TMainForm::TImpl::BuildResultsPage(TPage& P) {
    ResultsPg->Build(P.Content, 1);
}

void TMainForm::TImpl::BuildSavedPage(TPage& P) {
    TVList& v = P.Content;
    Heading(v, 1, u"Saved searches", "Kwensa.caption-saved");
    lblSavedTip =
        &Tip(v, 2, u"Save the current search under a name to run it again later.", "Kwensa.saved-tip");
    lbSaved = &Make<TListBox>(v, 3, Theme);
    lbSaved->SetBounds(0, 0, Theme.S(200), Theme.S(220));
    lbSaved->OnDoubleClick = [this] {
        const int i = lbSaved->ItemIndex();
        const auto names = Saved().Names();
        if (i >= 0 && i < static_cast<int>(names.size()) &&
            Saved().Load(names[static_cast<std::size_t>(i)], Session->Form)) {
            FormToControls(Session->Form);
            ShowPage(pgSearch);
        }
    };
    THList& nameRow = Row(v, 4);
    TLabel& nameLbl = RowLabel(nameRow, 1);
    FLabelColumns.push_back({&nameLbl});
    nameLbl.WordWrap = false;
    nameLbl.SetText(u"Name:", "Kwensa.saved-name");
    nameLbl.SetBounds(0, 0, Theme.S(60), Theme.S(20));
    edtSaveName = &Edit(nameRow, 2, 260);
    THList& buttons = Row(v, 5);
    auto load = [this](bool Start) {
        const int i = lbSaved->ItemIndex();
        const auto names = Saved().Names();
        if (i < 0 || i >= static_cast<int>(names.size())) return;
        if (!Saved().Load(names[static_cast<std::size_t>(i)], Session->Form)) return;
        FormToControls(Session->Form);
        ShowPage(pgSearch);
        if (Start) StartClick();
    };
    Button(buttons, 1, u"Load", "Kwensa.button-saved-load").OnClick = [load] { load(false); };
    Button(buttons, 2, u"Load and start", "Kwensa.button-saved-load-start").OnClick = [load] { load(true); };
    Button(buttons, 3, u"Save this search", "Kwensa.button-saved-save").OnClick = [this] {
        std::u16string name = edtSaveName->Value();
        while (!name.empty() && name.back() == u' ')
            name.pop_back();
        if (name.empty()) return;
        ControlsToForm(Session->Form);
        Saved().Save(name, Session->Form);
        SavedSearch_Refresh();
    };
    Button(buttons, 4, u"Delete", "Kwensa.button-saved-delete").OnClick = [this] {
        const int i = lbSaved->ItemIndex();
        const auto names = Saved().Names();
        if (i < 0 || i >= static_cast<int>(names.size())) return;
        Saved().Delete(names[static_cast<std::size_t>(i)]);
        SavedSearch_Refresh();
    };
}

void TMainForm::TImpl::BuildLogPage(TPage& P) {
    TVList& v = P.Content;
    Heading(v, 1, u"Search log", "Kwensa.caption-log");
    memLog = &Memo(v, 2, true);
    memLog->LogColors = true;
}

void TMainForm::TImpl::BuildSettingsPage(TPage& P) {
    TVList& v = P.Content;
    lblSettingsFile = &Heading(v, 1, u"Settings file", "Kwensa.caption-settings-file");
    edtSettingsFile = &Memo(v, 2, true);
    edtSettingsFile->ScrollBar = false;
    edtSettingsFile->SetHeight(Theme.S(56));

    Heading(v, 10, u"General Settings", "Kwensa.caption-general");
    chkHideBadRegHits =
        &Check(v, 11, u"Hide write protected registry search results", "Kwensa.options-hide-bad-reg");
    chkSaveWindowPos = &Check(v, 12, u"Save window position and size", "Kwensa.options-save-winpos");
    chkHideTips = &Check(v, 13, u"Hide user interface tips", "Kwensa.options-hide-tips");
    chkHideCounts = &Check(v, 14, u"Hide counts from the tab names", "Kwensa.options-hide-counts");
    chkUseBigSearch = &Check(v, 15, u"Show a bigger search box", "Kwensa.options-bigboxx");
    chkSaveSearch = &Check(v, 16, u"Save the last used search terms", "Kwensa.options-save-search");
    chkSaveSearchEx = &Check(v, 17, u"Save the last used search settings", "Kwensa.options-save-search-ex");
    chkSaveIgnore = &Check(v, 18, u"Save the last used ignore terms", "Kwensa.options-save-ignore");
    // Last in the group: its row is as tall as the size box beside the check box.
    THList& font = Row(v, 19);
    chkUseCustomFontSize = &Check(font, 1, u"Use a custom font size", "Kwensa.options-custom-font-size");
    edtFontSize = &Edit(font, 2, 50);
    edtFontSize->OnChange = nullptr;

    Heading(v, 20, u"Colour mode", "Kwensa.caption-color-mode");
    rdDarkModeSystem = &Radio(v, 21, 3, u"Use the system setting", "Kwensa.options-dark-system");
    rdDarkModeAlways = &Radio(v, 22, 3, u"Always use Dark Mode", "Kwensa.options-dark-always");
    rdDarkModeNever = &Radio(v, 23, 3, u"Never use Dark Mode", "Kwensa.options-dark-never");
    for (TRadioButton* r : {rdDarkModeSystem, rdDarkModeAlways, rdDarkModeNever})
        r->OnChange = [this, r] {
            if (r->Checked() && FSettingsLoaded) UI_SetColorMode();
        };
    chkUseNormalWindow = &Check(v, 24, u"Use standard window frame", "Kwensa.options-standard-window");
    chkUseNormalWindow->AlignWithMargins = true;
    chkUseNormalWindow->Margins.Top = Theme.S(6);

    Heading(v, 25, u"Results list double click action:", "Kwensa.options-dbl-info");
    rdDblOpenPath = &Radio(v, 26, 4, u"Open the path", "Kwensa.options-dbl-open-path");
    rdDblOpenFile = &Radio(v, 27, 4, u"In case of a file, run it - in case of a path, open it",
                           "Kwensa.options-dbl-open-file");
    rdDblCopy = &Radio(v, 28, 4, u"Copy the full path to the clipboard", "Kwensa.options-dbl-copy");

    Heading(v, 30, u"Timeout", "Kwensa.caption-timeout");
    FLabelColumns.emplace_back();
    auto limit = [&](int Tag, std::u16string_view Text, std::string_view Key, TEditBox*& Box) {
        THList& row = Row(v, Tag);
        TLabel& l = RowLabel(row, 1);
        FLabelColumns.back().push_back(&l);
        l.WordWrap = false;
        l.SetText(Text, Key);
        l.SetBounds(0, 0, Theme.S(330), Theme.S(20));
        Box = &Edit(row, 2, 90);
        Box->OnChange = nullptr;
    };
    limit(31, u"Stop the search after this many seconds:", "Kwensa.limit-seconds", edtMaxSeconds);
    limit(32, u"Stop after this many results:", "Kwensa.limit-results", edtMaxResults);
    limit(33, u"Seconds to analyse one file at most:", "Kwensa.limit-per-file", edtMaxTimePerFile);
    limit(34, u"Largest document or text file analysed:", "Kwensa.limit-doc-size", edtMaxSizeDoc);
    limit(35, u"Largest archive analysed:", "Kwensa.limit-zip-size", edtMaxSizeZip);

    Heading(v, 40, u"Language", "Kwensa.caption-language");
    lbTranslations = &Make<TListBox>(v, 41, Theme);
    lbTranslations->SetBounds(0, 0, Theme.S(200), Theme.S(150));
    lbTranslations->OnSelect = [this] {
        const int i = lbTranslations->ItemIndex();
        if (i >= 0 && i < static_cast<int>(FLanguages.size()) && FSettingsLoaded) {
            const std::u16string& id = FLanguages[static_cast<std::size_t>(i)].first;
            // The window already shows the language in memory.
            if (id != Languages().Current() && Languages().Select(id)) UI_Translate();
        }
    };
}

void TMainForm::TImpl::BuildAboutPage(TPage& P) {
    TVList& v = P.Content;
    lblAbout = &Heading(v, 1, u"About Kwensa", "Kwensa.caption-about");
    // The texts depend on this computer and the language: UI_Init_About fills them when shown.
    lblSelf = &Ctl<TLabel>(v, 3);
    lblAdminMode = &Tip(v, 4, u"", "");
    lblContact = &Ctl<TLabel>(v, 5);
    lblContact->Heading = true;
    lblContact->Margins.Top = Theme.S(12);
    lblWebsiteCaption = &Ctl<TLabel>(v, 6);
    lnkWebsite = &Ctl<TLabel>(v, 7);
    lblForumCaption = &Ctl<TLabel>(v, 8);
    lnkForum = &Ctl<TLabel>(v, 9);
    lnkWebsite->Link = lnkForum->Link = true;
    lnkWebsite->OnClick = [this] { Web().OpenUrl(lnkWebsite->Text()); };
    lnkForum->OnClick = [this] { Web().OpenUrl(lnkForum->Text()); };
    lblCliCaption = &Ctl<TLabel>(v, 10);
    lblCliCaption->Heading = true;
    lblCliCaption->Margins.Top = Theme.S(12);
    memCliInfo = &Memo(v, 11, true);
    memCliInfo->WrapLines = true;
    memCliInfo->SetHeight(Theme.S(260));
}

void TMainForm::TImpl::UI_Init_About() {
    if (!Services.About) return;
    const TAboutTexts t = Services.About->AboutTexts();
    const auto lines = [](std::u16string Text) {
        for (std::size_t p; (p = Text.find(u"<br>")) != std::u16string::npos;)
            Text.replace(p, 4, u"\r\n");
        return Text;
    };
    lblSelf->SetRawText(t.Self);
    lblAdminMode->SetRawText(t.AdminMode);
    lblContact->SetRawText(t.ContactCaption);
    lblWebsiteCaption->SetRawText(t.WebsiteCaption);
    lnkWebsite->SetRawText(t.WebsiteUrl);
    lblForumCaption->SetRawText(t.ForumCaption);
    lnkForum->SetRawText(t.ForumUrl);
    lblCliCaption->SetRawText(t.CommandLineCaption);
    memCliInfo->SetValue(lines(t.CommandLineInfo));
    for (TLabel* l : {lblSelf, lblAdminMode, lblContact, lblWebsiteCaption, lnkWebsite, lblForumCaption,
                      lnkForum, lblCliCaption})
        l->SetHeight(l->NeededHeight());
    FTabLists[pgAbout]->Relayout();
}

// ---- Window ---------------------------------------------------------------------------------------

void TMainForm::TImpl::CreateHandle() {
    RegisterControlClass();
    // One class of our own for the frame: CS_DBLCLKS for the title bar's double click.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = reinterpret_cast<WNDPROC>(reinterpret_cast<void*>(
            +[](HWND W, UINT M, WPARAM WP, LPARAM LP) -> LRESULT { return ControlWndProc(W, M, WP, LP); }));
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        wc.lpszClassName = L"KwensaMainWindow";
        ::RegisterClassExW(&wc);
        registered = true;
    }
    FWnd = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, L"KwensaMainWindow", L"Kwensa",
                             WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU |
                                 WS_CLIPCHILDREN,
                             CW_USEDEFAULT, CW_USEDEFAULT, 1000, 800, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), static_cast<TControl*>(this));
}

std::vector<TMonitor> TMainForm::TImpl::Monitors() const {
    std::vector<TMonitor> mons;
    ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR M, HDC, LPRECT, LPARAM P) -> BOOL {
            MONITORINFO mi{};
            mi.cbSize = sizeof(mi);
            if (::GetMonitorInfoW(M, &mi)) {
                auto& v = *reinterpret_cast<std::vector<TMonitor>*>(P);
                const RECT& b = mi.rcMonitor;
                const RECT& w = mi.rcWork;
                v.push_back({{b.left, b.top, b.right - b.left, b.bottom - b.top},
                             {w.left, w.top, w.right - w.left, w.bottom - w.top}});
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&mons));
    return mons;
}

void TMainForm::TImpl::InitPlacement() {
    std::vector<TMonitor> mons = Monitors();
    if (mons.empty()) return;
    // The size rules count 96-DPI pixels: at 200 % the same window holds twice the pixels.
    const double rate = PPIRate(Theme.Dpi());
    HMONITOR hm = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(hm, &mi);
    const TRect wa{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right - mi.rcWork.left,
                   mi.rcWork.bottom - mi.rcWork.top};
    const TRect mb{mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right - mi.rcMonitor.left,
                   mi.rcMonitor.bottom - mi.rcMonitor.top};
    auto down = [rate](TRect r) {
        return TRect{static_cast<int>(r.Left / rate), static_cast<int>(r.Top / rate),
                     static_cast<int>(r.Width / rate), static_cast<int>(r.Height / rate)};
    };
    const TMonitor m96{down(mb), down(wa)};
    std::optional<TStoredBounds> stored;
    if (Settings().Load("SaveSettings", u"0") == u"1" && Settings().Load("SaveWinPos", u"0") == u"1") {
        auto num = [this](const char* Name) {
            const std::u16string v = Settings().Load(Name, u"");
            return std::atoi(std::string(v.begin(), v.end()).c_str());
        };
        stored = TStoredBounds{
            static_cast<int>(num("WindowWidth") / rate), static_cast<int>(num("WindowHeight") / rate),
            static_cast<int>(num("WindowLeft") / rate), static_cast<int>(num("WindowTop") / rate)};
    }
    const TRect r96 = InitialWindowBounds(m96, stored);
    const TSize min96 = MinimumWindowSize(m96.WorkArea.Width, m96.WorkArea.Height);
    FMinSize = {static_cast<int>(min96.Width * rate), static_cast<int>(min96.Height * rate)};
    ::SetWindowPos(FWnd, nullptr, static_cast<int>(r96.Left * rate), static_cast<int>(r96.Top * rate),
                   static_cast<int>(r96.Width * rate), static_cast<int>(r96.Height * rate),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ValidatePlacement();
}

void TMainForm::TImpl::ValidatePlacement() {
    if (!FWnd || ::IsZoomed(FWnd) || ::IsIconic(FWnd)) return;
    RECT wr;
    ::GetWindowRect(FWnd, &wr);
    TPlacement p{{wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top}, FMinSize, false};
    const TPlacement v = kw::ui::ValidatePlacement(p, Monitors());
    FMinSize = v.MinSize;
    if (!(v.Bounds == p.Bounds))
        ::SetWindowPos(FWnd, nullptr, v.Bounds.Left, v.Bounds.Top, v.Bounds.Width, v.Bounds.Height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::TImpl::FormResize() {
    if (!FWnd || !pnlTitle) return;
    RECT rc;
    ::GetClientRect(FWnd, &rc);
    const int W = rc.right, H = rc.bottom;
    const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
    const int b = ::IsZoomed(FWnd) || FUseStandardWindow ? 0 : AppBorderWidth(screenW);
    const int titleH = FUseStandardWindow ? 0 : Theme.S(34);
    pnlTitle->SetVisible(!FUseStandardWindow);
    const int tabsH = Theme.S(44);
    const int bottomH = ButtonHeight(screenW, PPIRate(Theme.Dpi())) + Theme.S(18);
    const int progH = std::max(ProgressHeight(screenH), Theme.S(3));
    const int inner = W - 2 * b;

    pnlTitle->SetBounds(b, b, inner, titleH);
    btnMainMenu->SetBounds(0, 0, titleH, titleH);
    const int cw = Theme.S(46);
    btnWinClose->SetBounds(inner - cw, 0, cw, titleH);
    btnWinMax->SetBounds(inner - 2 * cw, 0, cw, titleH);
    btnWinMin->SetBounds(inner - 3 * cw, 0, cw, titleH);
    pnlTitle->TextLeftPadding = titleH / Theme.S(1) + 4;

    pnlTabs->SetBounds(b, b + titleH, inner, tabsH);
    hlistTabs->SetBounds(0, 0, inner, tabsH);
    int visibleTabs = 0;
    for (auto* t : FTabButtons)
        visibleTabs += t->Visible();
    const int tw = TabWidth(inner, std::max(visibleTabs, 1), 0, Theme.S(2));
    for (auto* t : FTabButtons)
        t->SetWidth(tw);
    hlistTabs->AdjustControls(false);

    const int pageTop = b + titleH + tabsH;
    const int pageH = std::max(H - b - bottomH - pageTop, 10);
    for (auto* p : FTabLists)
        p->SetBounds(b, pageTop, inner, pageH);
    pbSearch->SetBounds(b, pageTop + pageH - progH, inner, progH);
    pnlBottom->SetBounds(b, H - b - bottomH, inner, bottomH);
    const int pad = Theme.S(12);
    const TButtonMetrics bm = BottomButtonMetrics(screenW, PPIRate(Theme.Dpi()), false);
    for (TGlyphButton* btn : {btnStart, btnStop, btnClose}) {
        btn->SetHeight(bm.Height);
        const TButtonMetrics m = BottomButtonMetrics(screenW, PPIRate(Theme.Dpi()), btn->DefaultButton);
        btn->UpdateWidth(Theme.S(20), m.MinWidth, m.MaxWidth);
    }
    btnClose->SetVisible(W > Theme.S(800));
    hlistButtons->SetBounds(0, (bottomH - bm.Height) / 2, inner - pad, bm.Height);
    hlistButtons->AdjustControls(false);
    int leftmost = inner - pad;
    for (TLayoutBox* c : hlistButtons->Children())
        if (c->Visible()) leftmost = std::min(leftmost, c->Left());
    lblFooter->SetBounds(pad, (bottomH - lblFooter->Height()) / 2, std::max(leftmost - 2 * pad, 10),
                         lblFooter->Height());
    ::InvalidateRect(FWnd, nullptr, FALSE);
}

void TMainForm::TImpl::Paint(HDcHandle Dc, int W, int H) {
    const RECT r{0, 0, W, H};
    ::SetDCBrushColor(Dc, Theme.Colors().WindowBack);
    ::FillRect(Dc, &r, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

void TMainForm::TImpl::ShowSysMenu() {
    HMENU m = ::CreatePopupMenu();
    ::AppendMenuW(m, MF_STRING, 1, Wide(Theme.Tr(u"Reset search", "Kwensa.menu-reset")).c_str());
    ::AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(m, MF_STRING, 2, Wide(Theme.Tr(u"Exit", "Kwensa.menu-exit")).c_str());
    RECT wr;
    ::GetWindowRect(btnMainMenu->Handle(), &wr);
    const int cmd =
        ::TrackPopupMenu(m, TPM_RETURNCMD | TPM_LEFTALIGN, wr.left + 3, wr.bottom, 0, FWnd, nullptr);
    ::DestroyMenu(m);
    if (cmd == 1) ResetClick();
    if (cmd == 2) CloseWindow();
}

void TMainForm::TImpl::BrowseFolder(TEditBox& Target) {
    IFileOpenDialog* dlg = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dlg))))
        return;
    DWORD opts = 0;
    dlg->GetOptions(&opts);
    dlg->SetOptions(opts | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    if (SUCCEEDED(dlg->Show(FWnd))) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dlg->GetResult(&item))) {
            PWSTR path = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                std::wstring p(path);
                ::CoTaskMemFree(path);
                if (!p.empty() && p.back() != L'\\') p += L'\\';
                if (::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES)
                    Target.AppendLine(std::u16string(p.begin(), p.end()));
            }
            item->Release();
        }
    }
    dlg->Release();
}

bool TMainForm::TImpl::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                                     std::intptr_t& Result) {
    switch (Msg) {
    case WM_NCCALCSIZE:
        if (WParam && !FUseStandardWindow) {
            // The whole window is client area: the frame is drawn by the window itself. A
            // maximised window would overhang the monitor by the sizing border, so it is cut to
            // the work area.
            auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(LParam);
            if (::IsZoomed(FWnd)) {
                MONITORINFO mi{};
                mi.cbSize = sizeof(mi);
                if (::GetMonitorInfoW(::MonitorFromWindow(FWnd, MONITOR_DEFAULTTONEAREST), &mi))
                    p->rgrc[0] = mi.rcWork;
            }
            Result = 0;
            return true;
        }
        return false;
    case WM_NCACTIVATE:
        if (FUseStandardWindow) return false;
        Result = TRUE;
        return true;
    case WM_NCHITTEST: {
        if (FUseStandardWindow) return false;
        Result = ::DefWindowProcW(FWnd, Msg, WParam, LParam);
        if (Result == HTCLIENT) Result = HTCAPTION;
        if (::IsZoomed(FWnd)) return true;
        RECT wr;
        ::GetWindowRect(FWnd, &wr);
        const int x = static_cast<short>(LOWORD(LParam)), y = static_cast<short>(HIWORD(LParam));
        const int e = Theme.S(6);
        const bool l = x - wr.left <= e, r = wr.right - x <= e, t = y - wr.top <= e, bt = wr.bottom - y <= e;
        if (t && l)
            Result = HTTOPLEFT;
        else if (t && r)
            Result = HTTOPRIGHT;
        else if (bt && l)
            Result = HTBOTTOMLEFT;
        else if (bt && r)
            Result = HTBOTTOMRIGHT;
        else if (t)
            Result = HTTOP;
        else if (l)
            Result = HTLEFT;
        else if (bt)
            Result = HTBOTTOM;
        else if (r)
            Result = HTRIGHT;
        return true;
    }
    case WM_NCLBUTTONDBLCLK:
        if (WParam == HTCAPTION) {
            ::ShowWindow(FWnd, ::IsZoomed(FWnd) ? SW_RESTORE : SW_MAXIMIZE);
            return true;
        }
        return false;
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(LParam);
        mm->ptMinTrackSize.x = FMinSize.Width;
        mm->ptMinTrackSize.y = FMinSize.Height;
        return true;
    }
    case WM_SIZE: {
        TDeferWindows defer(Theme);
        RECT rc;
        ::GetClientRect(FWnd, &rc);
        SetBounds(0, 0, rc.right, rc.bottom);
        FormResize();
        if (btnWinMax) {
            btnWinMax->ButtonType = ::IsZoomed(FWnd) ? btRestore : btMaximize;
            btnWinMax->Invalidate();
        }
        UI_Responsive();
        return true;
    }
    case WM_DPICHANGED: {
        const int oldDpi = Theme.Dpi(), newDpi = HIWORD(WParam);
        Theme.SetDpi(newDpi);
        if (oldDpi != newDpi) {
            // Sizes given at creation in 96-DPI units follow the new scale.
            std::vector<TLayoutBox*> stack{this};
            while (!stack.empty()) {
                TLayoutBox* b = stack.back();
                stack.pop_back();
                if (auto* l = dynamic_cast<TCustomGUIPanelList*>(b))
                    l->ScaleMargins(newDpi, oldDpi);
                else if (b != this && b->Parent() != this)
                    b->SetBounds(b->Left(), b->Top(), MulDiv(b->Width(), newDpi, oldDpi),
                                 MulDiv(b->Height(), newDpi, oldDpi));
                if (b->Kind() == bkLabel) b->Margins.Top = MulDiv(b->Margins.Top, newDpi, oldDpi);
                for (TLayoutBox* c : b->Children())
                    stack.push_back(c);
            }
        }
        const RECT* r = reinterpret_cast<const RECT*>(LParam);
        ApplyColors(*this);
        ::SetWindowPos(FWnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        UI_Translate();
        return true;
    }
    case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(WParam);
        // The wheel scrolls the results list wherever the focus is on its page (a filter box).
        if (FTabLists[pgResults]->Visible() && ResultsPg->ListControl() &&
            ResultsPg->ListControl()->Handle() && ::GetFocus() != ResultsPg->ListControl()->Handle()) {
            ::SendMessageW(ResultsPg->ListControl()->Handle(), WM_MOUSEWHEEL, WParam, LParam);
            return true;
        }
        for (int p : {pgSettings, pgSearch, pgAbout, pgIgnore}) {
            TPage* page = FTabLists[static_cast<std::size_t>(p)];
            if (page->Visible()) {
                page->ScrollTo(page->ScrollPos() - Theme.S(delta));
                break;
            }
        }
        return true;
    }
    case WM_TIMER:
        if (WParam == tmrAfterShow && !FLock_tmrAfterShow) {
            FLock_tmrAfterShow = true;
            ::KillTimer(FWnd, tmrAfterShow);
            if (!FCommandLine.empty()) {
                const std::u16string cmd = FCommandLine;
                FCommandLine.clear();
                TMainForm::TImpl* self = this;
                TSearchForm& form = self->Session->Form;
                ControlsToForm(form);
                const TCommandLineDefaults defaults{&DefaultStartPaths, &DefaultExcludePaths};
                const TCommandLineResult r = ParseCommandLine(cmd, form, defaults);
                if (r.Filled) {
                    FormToControls(form);
                    UI_Responsive();
                    if (r.AutoStart && !r.NoStart) StartClick();
                }
            }
            UI_Init_SettingsFileInfo();
            UI_Responsive();
            FLock_tmrAfterShow = false;
            return true;
        }
        if (WParam == tmrEnvChange && !FLock_tmrEnvChange && !FClosing) {
            FLock_tmrEnvChange = true;
            HMONITOR m = ::MonitorFromWindow(FWnd, MONITOR_DEFAULTTONEAREST);
            MONITORINFO mi{};
            mi.cbSize = sizeof(mi);
            ::GetMonitorInfoW(m, &mi);
            const std::u16string sig =
                Num(::GetDpiForWindow(FWnd)) + u":" + Num(::GetSystemMetrics(SM_CXSCREEN)) + u":" +
                Num(::GetSystemMetrics(SM_CYSCREEN)) + u":" + Num(reinterpret_cast<std::intptr_t>(m)) + u":" +
                Num(mi.rcMonitor.right - mi.rcMonitor.left) + u":" +
                Num(mi.rcMonitor.bottom - mi.rcMonitor.top);
            if (sig != FLastEnvChngCheck) {
                FLastEnvChngCheck = sig;
                ValidatePlacement();
            }
            FLock_tmrEnvChange = false;
            return true;
        }
        if (WParam == tmrResponsive && !FLock_tmrResponsive) {
            FLock_tmrResponsive = true;
            ::KillTimer(FWnd, tmrResponsive);
            UI_Responsive();
            FLock_tmrResponsive = false;
            return true;
        }
        return false;
    case WM_SETTINGCHANGE:
        if (FUI_ColorMode == cmSystem && LParam &&
            std::wstring_view(reinterpret_cast<const wchar_t*>(LParam)) == L"ImmersiveColorSet")
            UI_SetColorMode();
        return false;
    case WM_KW_VERSION_ANSWER:
        VersionAnswerArrived();
        return true;
    case WM_KW_AFTER_PAINT:
        for (TPage* p : FTabLists)
            p->NeedWindowsDownTo(std::numeric_limits<int>::max());
        if (!Taskbar && !FClosing) {
            // The taskbar object, as the shell hands it out once the button exists.
            if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_PPV_ARGS(&Taskbar))) &&
                FAILED(Taskbar->HrInit())) {
                Taskbar->Release();
                Taskbar = nullptr;
            }
        }
        UI_Responsive();
        return true;
    case WM_CLOSE:
        CloseWindow();
        return true;
    case WM_DESTROY:
        FClosed = true;
        return true;
    case WM_COMMAND:
        // The dialog manager turns Esc and Enter into IDCANCEL/IDOK; the key-release table
        // handles those keys instead.
        return true;
    default:
        break;
    }
    return TControl::HandleMessage(Msg, WParam, LParam, Result);
}

// ---- Pages ----------------------------------------------------------------------------------------

int TMainForm::TImpl::ActivePage() const {
    for (int i = 0; i < pgCount; ++i)
        if (FTabLists[static_cast<std::size_t>(i)]->Visible()) return i;
    return pgSearch;
}

void TMainForm::TImpl::ShowPage(int Page) {
    if (Page < 0 || Page >= pgCount) return;
    EnsurePage(Page, false, false); // laid out below
    // Built on every visit: the language and the addresses may have changed since the last.
    if (Page == pgAbout) UI_Init_About();
    bool changed = false;
    const TPalette& pal = Theme.Colors();
    for (int i = 0; i < pgCount; ++i) {
        TLineButton* tab = FTabButtons[static_cast<std::size_t>(i)];
        TPage* page = FTabLists[static_cast<std::size_t>(i)];
        const bool active = i == Page;
        tab->LineColor = tab->FocusLineColor = active ? pal.TabActiveLine : pal.TabInactiveLine;
        tab->Bold = active;
        tab->Invalidate();
        if (active != page->Visible()) {
            page->SetVisible(active);
            changed = true;
        }
    }
    if (!changed) {
        UI_Responsive();
        return;
    }
    for (int p : {pgSearch, pgIgnore, pgSettings, pgAbout})
        FTabLists[static_cast<std::size_t>(p)]->ScrollTo(0);
    UI_Responsive();
    switch (Page) {
    case pgSearch:
        memSearch->FocusAtEnd();
        break;
    case pgIgnore:
        memIgnore->FocusAtEnd();
        break;
    case pgSaved:
        ::SetFocus(lbSaved->ListHandle());
        break;
    case pgLog:
        ::SetFocus(memLog->EditHandle());
        break;
    case pgResults:
        if (ResultsPg->ListControl()) ::SetFocus(ResultsPg->ListControl()->Handle());
        break;
    default:
        ::SetFocus(FTabButtons[static_cast<std::size_t>(Page)]->Handle());
        break;
    }
}

// ---- UI_Responsive --------------------------------------------------------------------------------

void TMainForm::TImpl::UI_Responsive() {
    if (!FSettingsLoaded || FClosing || FInResponsive || !FWnd) return;
    TDeferWindows defer(Theme);
    FInResponsive = true;
    const bool searching = Session->AppState() == asSearching;
    const bool tips = !chkHideTips->Checked();
    const bool anyKind =
        chkFiles->Checked() || chkFolders->Checked() || chkKeys->Checked() || chkEntries->Checked();
    const std::vector<std::u16string> terms = memSearch->Lines();
    const int termCount = CountLines(terms);

    sectSources->SetVisible(anyKind);
    sectNatural->SetVisible(anyKind);
    const bool logic = anyKind && termCount > 1;
    lblLogicCaption->SetVisible(logic);
    hlistLogic->SetVisible(logic);
    bool patterns = false;
    for (const auto& t : terms)
        if (IsMaskTerm(t) || IsRegExTerm(t)) patterns = true;
    const bool proxShown = logic && rdLogicAnd->Checked() && !patterns;
    chkProximity->SetVisible(proxShown);
    edtProximity->SetVisible(proxShown && chkProximity->Checked());
    lblOrTip->SetVisible(logic && tips && rdLogicOr->Checked());
    lblAndTip->SetVisible(logic && tips && rdLogicAnd->Checked());
    lblSearchTip->SetVisible(tips);
    lblIgnoreTip->SetVisible(tips);
    const auto& savedNames = FSavedNames;
    lblSavedTip->SetVisible(tips);
    sectFiles->SetVisible(chkFiles->Checked());
    sectEntries->SetVisible(chkEntries->Checked());
    hlistSize->SetVisible(chkFileSearchBySize->Checked());
    edtFileSize->SetVisible(rdSizeSmaller->Checked() || rdSizeLarger->Checked() || rdSizeEqual->Checked());
    edtFileExt->SetVisible(chkFileExt->Checked());
    const bool content = chkSearchByContent->Checked();
    hlistContent1->SetVisible(content);
    hlistContent2->SetVisible(content);
    const bool archives = chkContentZip->Checked() || chkContentRar->Checked();
    const bool docs = chkContentTxt->Checked() || chkContentDoc->Checked() || chkContentOdt->Checked() ||
                      chkContentEpub->Checked() || chkContentPdf->Checked();
    lblZipHint->SetVisible(content && archives && docs);
    lblTextExts->SetVisible(content && chkContentTxt->Checked());
    edtTextFileExts->SetVisible(content && chkContentTxt->Checked());
    hlistTypes1->SetVisible(chkEntryType->Checked());
    hlistTypes2->SetVisible(chkEntryType->Checked());
    edtFontSize->SetVisible(chkUseCustomFontSize->Checked());
    if (chkUseNormalWindow->Checked() != FUseStandardWindow) UI_ApplyWindowFrame();

    // Tabs.
    const TAppState state = Session->AppState();
    FTabButtons[pgSaved]->SetVisible(!searching && (tips || !savedNames.empty()));
    FTabButtons[pgResults]->SetVisible(state != asPreSearch);
    FTabButtons[pgLog]->SetVisible(state != asPreSearch);
    FTabButtons[pgSettings]->SetVisible(!searching);
    FTabButtons[pgAbout]->SetVisible(FTabButtons[pgSettings]->Visible());
    // A page whose tab went away gives way to the Search page.
    const int active = ActivePage();
    if (!FTabButtons[static_cast<std::size_t>(active)]->Visible()) {
        FInResponsive = false;
        ShowPage(pgSearch);
        return;
    }
    const bool startPage =
        active != pgSettings && active != pgResults && active != pgSaved && active != pgAbout;
    btnStart->SetVisible(!searching && startPage);
    btnStop->SetVisible(!btnStart->Visible() && searching && !FClosing);
    pbSearch->SetVisible(searching && Session->ShowProgress());

    // Controls that change the search are locked while it runs.
    for (int p : {pgSearch, pgIgnore, pgSettings}) {
        std::vector<TLayoutBox*> stack{&FTabLists[static_cast<std::size_t>(p)]->Content};
        while (!stack.empty()) {
            TLayoutBox* b = stack.back();
            stack.pop_back();
            for (TLayoutBox* c : b->Children()) {
                if (auto* ctl = dynamic_cast<TControl*>(c); ctl && !dynamic_cast<TLabel*>(c))
                    ctl->SetEnabled(!searching);
                stack.push_back(c);
            }
        }
    }

    // Sizes.
    const int big = chkUseBigSearch->Checked() ? 300 : 150;
    for (TEditBox* m : {memSearch, memSources, memIgnore, memExclude})
        m->SetHeight(Theme.S(big));
    for (TPage* p : FTabLists) {
        if (!p->Scrolls()) {
            // Pages that do not scroll give their last control the rest of the height.
            TLayoutBox* last = p->Content.Children().empty() ? nullptr : p->Content.Children().back();
            for (TLayoutBox* c : p->Content.Children())
                if (c->Tag > (last ? last->Tag : -1)) last = c;
            if (p == FTabLists[pgSaved]) last = lbSaved;
            if (last && p != FTabLists[pgSaved]) {
                const int rest = p->Height() - last->Top() - Theme.S(14);
                last->SetHeight(std::max(rest, Theme.S(60)));
            }
        }
    }

    // Buttons on the pages as wide as their caption needs, in every language.
    for (TPage* p : FTabLists) {
        std::vector<TLayoutBox*> stack{&p->Content};
        while (!stack.empty()) {
            TLayoutBox* b = stack.back();
            stack.pop_back();
            for (TLayoutBox* c : b->Children()) {
                if (auto* g = dynamic_cast<TGlyphButton*>(c)) g->UpdateWidth(Theme.S(24), Theme.S(110), 0);
                stack.push_back(c);
            }
        }
    }

    // Tab captions.
    const bool counts = !chkHideCounts->Checked();
    const std::array<long long, pgCount> n = {Results().Count(),
                                              termCount,
                                              static_cast<long long>(savedNames.size()),
                                              CountLines(memIgnore->Lines()),
                                              static_cast<long long>(memLog->Lines().size()),
                                              -1,
                                              -1};
    for (int i = 0; i < pgCount; ++i) {
        const TTabInfo& t = Tabs[static_cast<std::size_t>(i)];
        if (counts && t.EnglishX)
            FTabButtons[static_cast<std::size_t>(i)]->SetRawText(
                Replace1(Theme.Tr(t.EnglishX, t.KeyX), Num(n[static_cast<std::size_t>(i)])));
        else
            FTabButtons[static_cast<std::size_t>(i)]->SetRawText(Theme.Tr(t.English, t.Key));
    }
    FormResize();
    // Pages without windows yet are laid out when they get them (EnsurePage).
    for (int i = 0; i < pgCount; ++i)
        if (PageLaidOut(i)) FTabLists[static_cast<std::size_t>(i)]->Relayout();
    AlignLabelColumns();
    for (int i = 0; i < pgCount; ++i)
        if (PageLaidOut(i)) FTabLists[static_cast<std::size_t>(i)]->Relayout();
    FInResponsive = false;
}

// ---- Colours, language, DPI -----------------------------------------------------------------------

void TMainForm::TImpl::ApplyColors(TLayoutBox& Box) {
    const TPalette& p = Theme.Colors();
    for (TLayoutBox* c : Box.Children()) {
        if (auto* ctl = dynamic_cast<TControl*>(c)) {
            ctl->SetBackColor(p.PageBack);
            if (auto* b = dynamic_cast<TGlyphButton*>(c)) {
                b->Color = p.ButtonFace;
                b->FocusColor = p.ButtonHover;
                b->ClickColor = p.ButtonPressed;
                b->BorderColor = p.ButtonBorder;
                b->FocusBorderColor = b->ClickBorderColor = p.ButtonFocusBorder;
                b->TextColor = p.Text;
                b->FontDelta = 1;
            } else if (auto* l = dynamic_cast<TColorPanel*>(c)) {
                l->TextColor = p.Text;
            } else if (auto* t = dynamic_cast<TLineButton*>(c)) {
                t->Color = t->BorderColor = t->FocusBorderColor = t->ClickBorderColor = p.PageBack;
                t->FocusColor = t->ClickColor = LighterShade(p.PageBack, p.Dark ? 14 : -10);
                t->TextColor = p.Text;
                t->FontDelta = 1;
                const bool thick = ::GetSystemMetrics(SM_CYSCREEN) > 2000 || Theme.Dpi() > 144;
                t->LineWidth = thick ? 2 : 1;
            }
            ctl->ThemeChanged();
        }
        ApplyColors(*c);
    }
}

void TMainForm::TImpl::UI_SetColorMode() {
    FUI_ColorMode = rdDarkModeAlways->Checked()  ? cmAlwaysDark
                    : rdDarkModeNever->Checked() ? cmNeverDark
                                                 : cmSystem;
    std::optional<std::uint32_t> light;
    DWORD value = 0, size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER,
                       L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS)
        light = value;
    FUI_DarkMode = DecideDarkMode(FUI_ColorMode, light);
    Theme.SetDark(FUI_DarkMode);
    const TPalette& p = Theme.Colors();
    // Before the window is first shown there is nothing to hold back or redraw; WM_SETREDRAW would
    // even mark the hidden window visible and have it painted for nothing.
    const bool shown = ::IsWindowVisible(FWnd) != FALSE;
    if (shown) ::SendMessageW(FWnd, WM_SETREDRAW, FALSE, 0);
    std::optional<TDeferWindows> defer(std::in_place, Theme);
    ApplyColors(*this);
    pnlTitle->SetBackColor(p.Dark ? p.PageBack : p.TitleBar);
    pnlTitle->TextColor = p.TitleSymbol;
    for (TCaptionButton* b : {btnWinMin, btnWinMax, btnWinClose}) {
        b->SetBackColor(pnlTitle->BackColor());
        b->SymbolColor = p.TitleSymbol;
        b->SymbolFocusColor = p.TitleSymbolFocus;
    }
    btnMainMenu->SetBackColor(pnlTitle->BackColor());
    btnMainMenu->SymbolColor = p.TitleSymbol;
    pnlTabs->SetBackColor(p.PageBack);
    pnlBottom->SetBackColor(p.PageBack);
    pbSearch->SetBackColor(p.PageBack);
    for (TPage* pg : FTabLists) {
        pg->SetBackColor(p.PageBack);
        ApplyScrollBarScheme(pg->Handle(), p.Dark, pg->ScrollScheme);
    }
    // Dark scroll bars and frames where the system offers them.
    const BOOL dark = p.Dark;
    ::DwmSetWindowAttribute(FWnd, 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof(dark));
    ShowPage(ActivePage());
    defer.reset();
    if (!shown) return;
    ::SendMessageW(FWnd, WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(FWnd, nullptr, nullptr,
                   RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Only the frame changes: the window keeps its place, and painting waits until the pages have been
// laid out for the new client area.
void TMainForm::TImpl::UI_ApplyWindowFrame() {
    FUseStandardWindow = chkUseNormalWindow->Checked();
    const bool shown = ::IsWindowVisible(FWnd) != FALSE; // see UI_SetColorMode
    if (shown) ::SendMessageW(FWnd, WM_SETREDRAW, FALSE, 0);
    LONG_PTR style = ::GetWindowLongPtrW(FWnd, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION);
    style |= FUseStandardWindow ? WS_CAPTION : WS_POPUP;
    ::SetWindowLongPtrW(FWnd, GWL_STYLE, style);
    // Rounded corners where the desktop window manager draws them; elsewhere this does nothing.
    const DWORD corner = FUseStandardWindow ? 2 /* DWMWCP_ROUND */ : 0 /* DWMWCP_DEFAULT */;
    ::DwmSetWindowAttribute(FWnd, 33 /* DWMWA_WINDOW_CORNER_PREFERENCE */, &corner, sizeof(corner));
    ::SetWindowPos(FWnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rc;
    ::GetClientRect(FWnd, &rc);
    SetBounds(0, 0, rc.right, rc.bottom);
    FormResize();
    for (TPage* p : FTabLists)
        p->Relayout();
    if (!shown) return;
    ::SendMessageW(FWnd, WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(FWnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TMainForm::TImpl::UI_Translate() {
    TDeferWindows defer(Theme);
    // Captions change size one by one; the lists lay out once, innermost first, when all are in.
    std::vector<TCustomGUIPanelList*> lists;
    std::vector<TLayoutBox*> all{this};
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (auto* l = dynamic_cast<TCustomGUIPanelList*>(all[i])) {
            l->BeginUpdate();
            lists.push_back(l);
        }
        for (TLayoutBox* ch : all[i]->Children())
            all.push_back(ch);
    }
    Theme.SetFontFace(UiFontFace(Languages().Current()));
    // The offer of the version check follows the language; a search summary stays as it is.
    if (lblFooter->HandCursor) ShowFooterCheck();
    std::vector<TLayoutBox*> stack{this};
    while (!stack.empty()) {
        TLayoutBox* b = stack.back();
        stack.pop_back();
        if (auto* c = dynamic_cast<TControl*>(b)) {
            c->Retranslate();
            c->ThemeChanged();
        }
        for (TLayoutBox* ch : b->Children())
            stack.push_back(ch);
    }
    std::vector<TLayoutBox*> boxes{this};
    while (!boxes.empty()) {
        TLayoutBox* b = boxes.back();
        boxes.pop_back();
        if (auto* cb = dynamic_cast<TCheckBox*>(b)) cb->AdjustAutoSize();
        for (TLayoutBox* ch : b->Children())
            boxes.push_back(ch);
    }
    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
        (*it)->EndUpdate();
    UI_Responsive();
    ::RedrawWindow(FWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// ---- Keys and actions -----------------------------------------------------------------------------

void TMainForm::TImpl::KeyUp(int Key, bool Ctrl, bool Shift, bool Alt) {
    TKeyState s;
    s.Key = Key;
    s.Ctrl = Ctrl;
    s.Shift = Shift;
    s.Alt = Alt;
    s.StartVisible = btnStart->Visible();
    s.Searching = Session->AppState() == asSearching;
    // The results list with its filter bar is the next issue's; until then no type-to-filter.
    s.TypeToFilterPossible = false;
    std::vector<bool> visible;
    for (auto* t : FTabButtons)
        visible.push_back(t->Visible());
    const int active = ActivePage();
    switch (KeyAction(s)) {
    case kaStartSearch:
        StartClick();
        break;
    case kaClose:
        CloseWindow();
        break;
    case kaStopSearch:
        StopClick();
        break;
    case kaShowSearch:
        if (Session->AppState() != asPreSearch) Session->SetAppState(asPreSearch);
        ShowPage(pgSearch);
        UI_Responsive();
        break;
    case kaPrevTab:
        if (int t = NeighbourTab(visible, active, -1, false); t >= 0) ShowPage(t);
        break;
    case kaNextTab:
        if (int t = NeighbourTab(visible, active, 1, false); t >= 0) ShowPage(t);
        break;
    case kaNextTabWrap: {
        HWND focus = ::GetFocus();
        for (TEditBox* m : {memSearch, memIgnore, memSources, memExclude})
            if (focus && focus == m->EditHandle()) {
                std::vector<std::u16string> lines;
                for (auto& l : m->Lines()) {
                    std::size_t a = l.find_first_not_of(u" \t"), z = l.find_last_not_of(u" \t");
                    if (a != std::u16string::npos) lines.push_back(l.substr(a, z - a + 1));
                }
                m->SetLines(lines);
            }
        if (int t = NeighbourTab(visible, active, 1, true); t >= 0) ShowPage(t);
        break;
    }
    default:
        break;
    }
}

bool TMainForm::TImpl::PreTranslate(MSG& Msg) {
    if (Msg.message == WM_KEYUP || Msg.message == WM_SYSKEYUP) {
        if (Msg.hwnd == FWnd || ::IsChild(FWnd, Msg.hwnd)) {
            KeyUp(static_cast<int>(Msg.wParam), ::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_SHIFT) < 0,
                  ::GetKeyState(VK_MENU) < 0);
        }
        return false;
    }
    // Ctrl+Tab would otherwise move the focus inside the page as well.
    if (Msg.message == WM_KEYDOWN && Msg.wParam == VK_TAB && ::GetKeyState(VK_CONTROL) < 0) return true;
    // Ctrl+Enter must not put a line break into the search terms.
    if (Msg.message == WM_CHAR && Msg.wParam == 0x0A) return true;
    if (FWnd && ::IsDialogMessageW(FWnd, &Msg)) return true;
    return false;
}

void TMainForm::TImpl::StartClick() {
    if (Session->AppState() == asSearching) return;
    ControlsToForm(Session->Form);
    if (Session->btnStartXClick() && Session->AppState() == asSearching) {
        ResultsPg->SearchStarted(chkFolders->Checked(), chkFiles->Checked(), chkEntries->Checked(),
                                 chkKeys->Checked());
        ShowPage(pgResults);
    }
    UI_Responsive();
}

void TMainForm::TImpl::StopClick() {
    if (Session->AppState() == asSearching) Session->btnStopXClick();
    UI_Responsive();
}

void TMainForm::TImpl::ResetClick() {
    if (Session->AppState() == asSearching) return;
    Results().Clear();
    memLog->SetValue(u"");
    memSearch->SetValue(u"");
    memIgnore->SetValue(u"");
    Session->SetAppState(asPreSearch);
    ShowFooterCheck();
    UI_Responsive();
    ShowPage(pgSearch);
}

void TMainForm::TImpl::CloseWindow() {
    if (FClosing) return;
    FClosing = true;
    ::ShowWindow(FWnd, SW_HIDE);
    if (Session->AppState() == asSearching) Session->UI_StopSearch("btnCloseClick", scWindowClosing);
    // Every worker of every search is told to stop and waited for with the messages running, so
    // that its last posts arrive. A worker stuck in a system call does not hold the exit for long:
    // after the bound the program ends without it (see WorkersRunning).
    Session->StopAllWorkers(scWindowClosing);
    const ULONGLONG until = ::GetTickCount64() + CloseWaitMs;
    while (Session->WorkersRunning() && ::GetTickCount64() < until)
        Loop.WaitAndProcess(50);
    TaskbarProgress(false, 0);
    Web().StopVersionCheck();
    Settings_Save(false, true);
    Settings().SetOwnerWindow(nullptr);
    ::DestroyWindow(FWnd);
    FWnd = nullptr;
}

// ---- Form binding ---------------------------------------------------------------------------------

void TMainForm::TImpl::ControlsToForm(TSearchForm& F) {
    F.memSearch = memSearch->Lines();
    F.memIgnore = memIgnore->Lines();
    F.memSources = memSources->Lines();
    F.memExclude = memExclude->Lines();
    F.chkFiles = chkFiles->Checked();
    F.chkFolders = chkFolders->Checked();
    F.chkKeys = chkKeys->Checked();
    F.chkEntries = chkEntries->Checked();
    F.chkEntryName = chkEntryName->Checked();
    F.chkEntryValue = chkEntryValue->Checked();
    F.chkEntryType = chkEntryType->Checked();
    bool* types[8] = {&F.chkEntryTypeRegStr, &F.chkEntryTypeRegSez, &F.chkEntryTypeRegSmz,
                      &F.chkEntryTypeRegDwr, &F.chkEntryTypeRegQwr, &F.chkEntryTypeRegBin,
                      &F.chkEntryTypeRegLnk, &F.chkEntryTypeRegNon};
    for (std::size_t i = 0; i < 8; ++i)
        *types[i] = chkTypes[i]->Checked();
    F.LogicShown = hlistLogic->Visible();
    F.rdLogicOr = rdLogicOr->Checked();
    F.ProximityShown = chkProximity->Visible();
    F.chkProximity = chkProximity->Checked();
    F.edtProximity = edtProximity->Value();
    F.chkIgnoreSpecialChars = chkIgnoreSpecialChars->Checked();
    F.chkIgnoreAccents = chkIgnoreAccents->Checked();
    F.chkLemmatize = chkLemmatize->Checked();
    F.chkMetaData = chkMetaData->Checked();
    F.chkSearchByFilename = chkSearchByFilename->Checked();
    F.edtSourceDepth = edtSourceDepth->Value();
    F.chkFileSearchBySize = chkFileSearchBySize->Checked();
    F.rdFileSearchBySize = rdSizeLarger->Checked() ? scLarger : rdSizeEqual->Checked() ? scEqual : scSmaller;
    F.edtFileSize = edtFileSize->Value();
    F.chkFileExt = chkFileExt->Checked();
    F.edtFileExt = edtFileExt->Value();
    F.chkSearchByContent = chkSearchByContent->Checked();
    F.chkContentZip = chkContentZip->Checked();
    F.chkContentRar = chkContentRar->Checked();
    F.chkContentDoc = chkContentDoc->Checked();
    F.chkContentOdt = chkContentOdt->Checked();
    F.chkContentPdf = chkContentPdf->Checked();
    F.chkContentEpub = chkContentEpub->Checked();
    F.chkContentTxt = chkContentTxt->Checked();
    F.edtTextFileExts = edtTextFileExts->Value();
    F.edtMaxSeconds = edtMaxSeconds->Value();
    F.edtMaxResults = edtMaxResults->Value();
    F.edtMaxTimePerFile = edtMaxTimePerFile->Value();
    F.edtMaxSizeDoc = edtMaxSizeDoc->Value();
    F.edtMaxSizeZip = edtMaxSizeZip->Value();
    F.chkHideBadRegHits = chkHideBadRegHits->Checked();
}

void TMainForm::TImpl::FormToControls(const TSearchForm& F) {
    memSearch->SetLines(F.memSearch);
    memIgnore->SetLines(F.memIgnore);
    memSources->SetLines(F.memSources);
    memExclude->SetLines(F.memExclude);
    chkFiles->SetChecked(F.chkFiles);
    chkFolders->SetChecked(F.chkFolders);
    chkKeys->SetChecked(F.chkKeys);
    chkEntries->SetChecked(F.chkEntries);
    chkEntryName->SetChecked(F.chkEntryName);
    chkEntryValue->SetChecked(F.chkEntryValue);
    chkEntryType->SetChecked(F.chkEntryType);
    const bool types[8] = {F.chkEntryTypeRegStr, F.chkEntryTypeRegSez, F.chkEntryTypeRegSmz,
                           F.chkEntryTypeRegDwr, F.chkEntryTypeRegQwr, F.chkEntryTypeRegBin,
                           F.chkEntryTypeRegLnk, F.chkEntryTypeRegNon};
    for (std::size_t i = 0; i < 8; ++i)
        chkTypes[i]->SetChecked(types[i]);
    (F.rdLogicOr ? rdLogicOr : rdLogicAnd)->SetChecked(true);
    chkProximity->SetChecked(F.chkProximity);
    edtProximity->SetValue(F.edtProximity);
    chkIgnoreSpecialChars->SetChecked(F.chkIgnoreSpecialChars);
    chkIgnoreAccents->SetChecked(F.chkIgnoreAccents);
    chkLemmatize->SetChecked(F.chkLemmatize);
    chkMetaData->SetChecked(F.chkMetaData);
    chkSearchByFilename->SetChecked(F.chkSearchByFilename);
    edtSourceDepth->SetValue(F.edtSourceDepth);
    chkFileSearchBySize->SetChecked(F.chkFileSearchBySize);
    (F.rdFileSearchBySize == scLarger  ? rdSizeLarger
     : F.rdFileSearchBySize == scEqual ? rdSizeEqual
                                       : rdSizeSmaller)
        ->SetChecked(true);
    edtFileSize->SetValue(F.edtFileSize);
    chkFileExt->SetChecked(F.chkFileExt);
    edtFileExt->SetValue(F.edtFileExt);
    chkSearchByContent->SetChecked(F.chkSearchByContent);
    chkContentZip->SetChecked(F.chkContentZip);
    chkContentRar->SetChecked(F.chkContentRar);
    chkContentDoc->SetChecked(F.chkContentDoc);
    chkContentOdt->SetChecked(F.chkContentOdt);
    chkContentPdf->SetChecked(F.chkContentPdf);
    chkContentEpub->SetChecked(F.chkContentEpub);
    chkContentTxt->SetChecked(F.chkContentTxt);
    edtTextFileExts->SetValue(F.edtTextFileExts);
    edtMaxSeconds->SetValue(F.edtMaxSeconds);
    edtMaxResults->SetValue(F.edtMaxResults);
    edtMaxTimePerFile->SetValue(F.edtMaxTimePerFile);
    edtMaxSizeDoc->SetValue(F.edtMaxSizeDoc);
    edtMaxSizeZip->SetValue(F.edtMaxSizeZip);
    chkHideBadRegHits->SetChecked(F.chkHideBadRegHits);
}

// ---- Settings (general values; the settings issue owns the file) -----------------------------------

void TMainForm::TImpl::WindowToControls(const TWindowSettings& W) {
    chkSaveWindowPos->SetChecked(W.chkSaveWindowPos);
    chkHideTips->SetChecked(W.chkHideTips);
    chkHideCounts->SetChecked(W.chkHideCounts);
    chkSaveSearch->SetChecked(W.chkSaveSearch);
    chkSaveSearchEx->SetChecked(W.chkSaveSearchEx);
    chkSaveIgnore->SetChecked(W.chkSaveIgnore);
    chkUseBigSearch->SetChecked(W.chkUseBigSearch);
    chkUseCustomFontSize->SetChecked(W.chkUseCustomFontSize);
    edtFontSize->SetValue(Num(W.trackFontSize));
    chkUseNormalWindow->SetChecked(W.chkUseNormalWindow);
    (W.DblClickMode == dcOpenPath ? rdDblOpenPath
     : W.DblClickMode == dcCopy   ? rdDblCopy
                                  : rdDblOpenFile)
        ->SetChecked(true);
}

void TMainForm::TImpl::ControlsToWindow(TWindowSettings& W) {
    W.chkSaveWindowPos = chkSaveWindowPos->Checked();
    W.chkHideTips = chkHideTips->Checked();
    W.chkHideCounts = chkHideCounts->Checked();
    W.chkSaveSearch = chkSaveSearch->Checked();
    W.chkSaveSearchEx = chkSaveSearchEx->Checked();
    W.chkSaveIgnore = chkSaveIgnore->Checked();
    W.chkUseBigSearch = chkUseBigSearch->Checked();
    W.chkUseCustomFontSize = chkUseCustomFontSize->Checked();
    W.chkUseNormalWindow = chkUseNormalWindow->Checked();
    W.DblClickMode = rdDblOpenFile->Checked() ? dcOpenFile : rdDblCopy->Checked() ? dcCopy : dcOpenPath;
    const std::u16string size = edtFontSize->Value();
    const int points = std::atoi(std::string(size.begin(), size.end()).c_str());
    W.trackFontSize = std::clamp(points == 0 ? 9 : points, 7, 14);
    W.DarkMode = FUI_ColorMode == cmAlwaysDark ? dmAlways : FUI_ColorMode == cmNeverDark ? dmNever : dmSystem;
    const int lang = lbTranslations->ItemIndex();
    W.lbTranslationsIndex = lang;
    W.Translation = lang >= 0 && lang < static_cast<int>(FLanguages.size())
                        ? FLanguages[static_cast<std::size_t>(lang)].first
                        : std::u16string();
    if (FWnd) {
        W.WindowMaximized = ::IsZoomed(FWnd);
        RECT r;
        if (!W.WindowMaximized && ::GetWindowRect(FWnd, &r))
            W.Bounds = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
}

void TMainForm::TImpl::Settings_Load() {
    ISettingsSource& s = Settings();
    TSearchForm& f = Session->Form;
    RECT wa{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    FWin.FHideTipsDefVal = wa.bottom - wa.top < 900;
    s.LoadAll(f, FWin);
    FormToControls(f);
    WindowToControls(FWin);
    // The colour mode and the language are read at their own time, one value each.
    const std::u16string mode = s.Load("DarkMode", u"1");
    (mode == u"2" ? rdDarkModeAlways : mode == u"3" ? rdDarkModeNever : rdDarkModeSystem)->SetChecked(true);
    UI_Init_SettingsFileInfo();
    FLanguages = Languages().Languages();
    std::vector<std::u16string> names;
    int current = -1;
    const std::u16string cur = Languages().Current();
    for (std::size_t i = 0; i < FLanguages.size(); ++i) {
        names.push_back(FLanguages[i].second);
        if (FLanguages[i].first == cur) current = static_cast<int>(i);
    }
    lbTranslations->SetItems(names);
    lbTranslations->SetItemIndex(current);
    FWin.FDefaultTranslationIdx = current;
    SavedSearch_Refresh();
}

void TMainForm::TImpl::Settings_Save(bool Forced, bool Reload) {
    // While a search runs the session's form is the one it started with; the controls are locked.
    if (Session->AppState() != asSearching) ControlsToForm(Session->Form);
    ControlsToWindow(FWin);
    if (Settings().SaveAll(Session->Form, FWin, Forced, Reload) && !FClosing) UI_Init_SettingsFileInfo();
}

void TMainForm::TImpl::UI_Init_SettingsFileInfo() {
    const std::u16string text = Settings().Description();
    lblSettingsFile->SetVisible(!text.empty());
    edtSettingsFile->SetVisible(!text.empty());
    edtSettingsFile->SetValue(text);
}

void TMainForm::TImpl::SavedSearch_Refresh() {
    FSavedNames = Saved().Names();
    lbSaved->SetItems(FSavedNames);
}

// ---- ISearchView ----------------------------------------------------------------------------------

void TMainForm::TImpl::ShowError(const std::u16string& Message, TSearchPage Page) {
    ShowPage(Page == spIgnore ? pgIgnore : Page == spResults ? pgResults : Page == spLog ? pgLog : pgSearch);
    std::u16string text = Message;
    for (std::size_t p; (p = text.find(u"<br>")) != std::u16string::npos;)
        text.replace(p, 4, u"\r\n");
    ::MessageBoxW(FWnd, Wide(text).c_str(), L"Kwensa", MB_OK | MB_ICONERROR);
}

void TMainForm::TImpl::LogLine(const std::u16string& Line) {
    memLog->AppendLine(Line);
}
void TMainForm::TImpl::ClearLog() {
    memLog->SetValue(u"");
}
void TMainForm::TImpl::ShowFooterCheck() {
    lblFooter->SetRawText(FooterCheckText());
    lblFooter->HandCursor = true;
}

void TMainForm::TImpl::FooterClick() {
    switch (FFooterCheck.lblFooterClick(lblFooter->HandCursor, Session->AppState() == asSearching,
                                        Web().VersionCheckRunning())) {
    case fcaOpenWebsite:
        Web().OpenUrl(Web().Addresses().HomePage);
        break;
    case fcaStartCheck: {
        HWND wnd = FWnd;
        const bool started = Web().StartVersionCheck([this, wnd](bool Downloaded, std::u16string Body) {
            {
                std::lock_guard<std::mutex> lock(FVersionAnswerLock);
                FVersionAnswer.emplace(Downloaded, std::move(Body));
            }
            ::PostMessageW(wnd, WM_KW_VERSION_ANSWER, 0, 0);
        });
        // No transport at all: the same box as a check that got no answer.
        if (!started) {
            FVersionAnswer.emplace(false, std::u16string());
            VersionAnswerArrived();
        }
        break;
    }
    case fcaNothing:
        break;
    }
}

void TMainForm::TImpl::VersionAnswerArrived() {
    std::optional<std::pair<bool, std::u16string>> answer;
    {
        std::lock_guard<std::mutex> lock(FVersionAnswerLock);
        answer.swap(FVersionAnswer);
    }
    if (!answer || FClosing) return;
    const TVersionCheckOutcome out = EvaluateVersionAnswer(answer->first, answer->second);
    // A search summary that arrived meanwhile stays: the answer only replaces the offer.
    if (out.Answered) {
        if (lblFooter->HandCursor) lblFooter->SetRawText(out.Text);
        return;
    }
    ::MessageBoxW(FWnd, Wide(out.Text).c_str(), L"Kwensa", MB_OK | MB_ICONERROR);
}

void TMainForm::TImpl::SetFooter(const std::u16string& Text) {
    lblFooter->HandCursor = false;
    lblFooter->SetRawText(Text);
}

void TMainForm::TImpl::SetProgress(bool Visible, int Value) {
    pbSearch->SetValue(Value);
    pbSearch->SetVisible(Visible && Session->AppState() == asSearching);
    TaskbarProgress(pbSearch->Visible(), Value);
}

void TMainForm::TImpl::TaskbarProgress(bool Visible, int Value) {
    if (!Taskbar || !FWnd) return;
    const int state = Visible ? TBPF_NORMAL : TBPF_NOPROGRESS;
    if (state != FTaskbarState) {
        Taskbar->SetProgressState(FWnd, static_cast<TBPFLAG>(state));
        FTaskbarState = state;
    }
    if (Visible) Taskbar->SetProgressValue(FWnd, static_cast<ULONGLONG>(std::clamp(Value, 0, 100)), 100);
}

void TMainForm::TImpl::StateChanged(TAppState State) {
    if (State != asSearching) TaskbarProgress(false, 0);
    if (!FClosing) UI_Responsive();
}

// ---- TMainForm ------------------------------------------------------------------------------------

TMainForm::TMainForm(TUiServices Services) : FImpl(std::make_unique<TImpl>(Services)) {}

TMainForm::~TMainForm() {
    if (FImpl && FImpl->Handle()) {
        FImpl->FClosing = true;
        if (FImpl->Session->AppState() == asSearching)
            FImpl->Session->UI_StopSearch("~TMainForm", scWindowClosing);
        FImpl->Session->StopAllWorkers(scWindowClosing);
        while (FImpl->Session->WorkersRunning())
            FImpl->Loop.WaitAndProcess(50);
    }
}

bool TMainForm::Create(bool Show) {
    TImpl& m = *FImpl;
    m.CreateHandle();
    if (!m.Handle()) return false;
    m.Theme.SetDpi(static_cast<int>(::GetDpiForWindow(m.Handle())));
    m.Settings().SetOwnerWindow(m.Handle());
    SetResponsivePumpHost(&m.Loop, m.Loop.TickCount());
    std::optional<TDeferWindows> defer(std::in_place, m.Theme);
    m.BuildFrame();
    // Defaults of the form, then the settings on top.
    TSearchForm& f = m.Session->Form;
    if (f.memSources.empty()) f.memSources = DefaultStartPaths();
    if (f.memExclude.empty()) f.memExclude = DefaultExcludePaths();
    m.Settings_Load(); // the settings over the defaults, into the controls
    m.InitPlacement();
    m.UI_SetColorMode();
    m.FSettingsLoaded = true;
    m.ShowFooterCheck();
    m.UI_Translate();
    m.ShowPage(pgSearch);
    // The windows are made once the first layout has settled, each where it belongs: only the
    // frame's and the Search page's.
    // The frame's panels are made hidden and shown once their children are in: under Wine a child
    // made visible costs several more server trips than one made inside a hidden parent.
    std::vector<TLayoutBox*> shownLater;
    for (TLayoutBox* c : m.Children())
        if (c->Visible() && !dynamic_cast<TPage*>(c)) {
            c->SetVisible(false);
            shownLater.push_back(c);
        }
    CreateHandles(m);
    for (TLayoutBox* c : shownLater)
        c->SetVisible(true);
    m.EnsurePage(pgSearch, true, false); // laid out by ShowPage above
    defer.reset();
    if (Show) {
        const bool maximized = m.Settings().Load("SaveSettings", u"0") == u"1" &&
                               m.Settings().Load("WindowMaximized", u"0") == u"1";
        ::ShowWindow(m.Handle(), maximized ? SW_MAXIMIZE : SW_SHOW);
        ::UpdateWindow(m.Handle());
    }
    ::PostMessageW(m.Handle(), WM_KW_AFTER_PAINT, 0, 0);
    ::SetTimer(m.Handle(), tmrAfterShow, 1000, nullptr);
    ::SetTimer(m.Handle(), tmrEnvChange, 999, nullptr);
    m.memSearch->FocusAtEnd();
    return true;
}

void* TMainForm::Handle() const {
    return FImpl->Handle();
}

void TMainForm::ProcessMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (FImpl->PreTranslate(msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

int TMainForm::Run() {
    MSG msg;
    while (!FImpl->FClosed && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (FImpl->PreTranslate(msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}

void TMainForm::ProcessCommandLine(std::u16string_view CmdLine) {
    // Taken up by the after-show timer, a second after the window appeared.
    FImpl->FCommandLine = CmdLine;
}

TSearchSession& TMainForm::Session() {
    return *FImpl->Session;
}
void TMainForm::ControlsToForm() {
    FImpl->ControlsToForm(FImpl->Session->Form);
}
void TMainForm::FormToControls() {
    FImpl->FormToControls(FImpl->Session->Form);
    FImpl->UI_Responsive();
}
void TMainForm::ShowPage(TPageIndex Page) {
    FImpl->ShowPage(Page);
}
TPageIndex TMainForm::ActivePage() const {
    return static_cast<TPageIndex>(FImpl->ActivePage());
}
bool TMainForm::PageVisible(TPageIndex Page) const {
    HWND w = FImpl->FTabLists[static_cast<std::size_t>(Page)]->Handle();
    return w && ::IsWindowVisible(w);
}
bool TMainForm::TabVisible(TPageIndex Page) const {
    return FImpl->FTabButtons[static_cast<std::size_t>(Page)]->Visible();
}
void* TMainForm::FooterHandle() const {
    return FImpl->lblFooter->Handle();
}
std::u16string TMainForm::FooterText() const {
    return FImpl->lblFooter->Text();
}
void* TMainForm::AboutLinkHandle(bool Forum) const {
    FImpl->EnsurePage(pgAbout);
    return (Forum ? FImpl->lnkForum : FImpl->lnkWebsite)->Handle();
}
void* TMainForm::TabHandle(TPageIndex Page) const {
    return FImpl->FTabButtons[static_cast<std::size_t>(Page)]->Handle();
}
std::u16string TMainForm::TabCaption(TPageIndex Page) const {
    return FImpl->FTabButtons[static_cast<std::size_t>(Page)]->Text();
}
void TMainForm::KeyUp(int Key, bool Ctrl, bool Shift, bool Alt) {
    FImpl->KeyUp(Key, Ctrl, Shift, Alt);
}
void TMainForm::StartClick() {
    FImpl->StartClick();
}
void TMainForm::StopClick() {
    FImpl->StopClick();
}
void TMainForm::ResetClick() {
    FImpl->ResetClick();
}

void TMainForm::SetColorMode(int Mode) {
    TImpl& m = *FImpl;
    (Mode == 2 ? m.rdDarkModeAlways : Mode == 3 ? m.rdDarkModeNever : m.rdDarkModeSystem)->SetChecked(true);
    m.UI_SetColorMode();
}
bool TMainForm::DarkMode() const {
    return FImpl->FUI_DarkMode;
}

TDblClickChoice TMainForm::DoubleClickMode() const {
    const TImpl& m = *FImpl;
    return m.rdDblOpenFile->Checked() ? dcOpenFile : m.rdDblCopy->Checked() ? dcCopy : dcOpenPath;
}

bool TMainForm::StandardFrame() const {
    return FImpl->FUseStandardWindow;
}

void* TMainForm::ControlHandle(std::string_view Key) const {
    // A control on a page not shown so far gets its window: the caller means to click it.
    std::vector<std::pair<TLayoutBox*, int>> stack{{FImpl.get(), -1}};
    while (!stack.empty()) {
        auto [b, page] = stack.back();
        stack.pop_back();
        if (auto* c = dynamic_cast<TControl*>(b); c && c != FImpl.get() && c->Key() == Key) {
            FImpl->EnsurePage(page);
            if (page >= 0)
                FImpl->FTabLists[static_cast<std::size_t>(page)]->NeedWindowsDownTo(
                    std::numeric_limits<int>::max());
            return c->Handle();
        }
        for (TLayoutBox* ch : b->Children()) {
            int p = page;
            for (int i = 0; i < pgCount; ++i)
                if (ch == FImpl->FTabLists[static_cast<std::size_t>(i)]) p = i;
            stack.emplace_back(ch, p);
        }
    }
    return nullptr;
}

bool TMainForm::SetLanguage(const std::u16string& Id) {
    TImpl& m = *FImpl;
    // The window already shows the language in memory: nothing to load or re-apply.
    const bool loaded = m.Languages().Current() == Id;
    if (!m.Languages().Select(Id)) return false;
    for (std::size_t i = 0; i < m.FLanguages.size(); ++i)
        if (m.FLanguages[i].first == Id) m.lbTranslations->SetItemIndex(static_cast<int>(i));
    if (!loaded) m.UI_Translate();
    return true;
}

void TMainForm::UI_Translate() {
    FImpl->UI_Translate();
}
void TMainForm::UI_Responsive() {
    FImpl->UI_Responsive();
}

void TMainForm::SetDpi(int Dpi) {
    TImpl& m = *FImpl;
    RECT r;
    ::GetWindowRect(m.Handle(), &r);
    const int old = m.Theme.Dpi();
    const int w = MulDiv(r.right - r.left, Dpi, old), h = MulDiv(r.bottom - r.top, Dpi, old);
    RECT n{r.left, r.top, r.left + w, r.top + h};
    ::SendMessageW(m.Handle(), WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi), reinterpret_cast<LPARAM>(&n));
}

void TMainForm::SetSearchText(std::u16string_view Text) {
    FImpl->memSearch->SetValue(Text);
}
void TMainForm::SetSourcesText(std::u16string_view Text) {
    FImpl->memSources->SetValue(Text);
}
std::u16string TMainForm::LogText() const {
    return FImpl->memLog->Value();
}
int TMainForm::ResultCount() const {
    return FImpl->Results().Count();
}
void TMainForm::Close() {
    if (FImpl->Handle()) FImpl->CloseWindow();
}
bool TMainForm::Closed() const {
    return FImpl->FClosed || !FImpl->Handle();
}
TResultsPage& TMainForm::ResultsPage() {
    FImpl->EnsurePage(pgResults);
    return FImpl->Results();
}
bool TMainForm::WorkersRunning() const {
    return FImpl->Session->WorkersRunning();
}

bool TMainForm::SaveScreenshot(const std::wstring& Path, bool FromScreen) {
    HWND w = FImpl->Handle();
    if (!w) return false;
    ::RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ProcessMessages();
    RECT r;
    ::GetWindowRect(w, &r);
    const int cw = r.right - r.left, ch = r.bottom - r.top;
    HWND from = FromScreen ? nullptr : w;
    HDC src = FromScreen ? ::GetDC(nullptr) : ::GetWindowDC(w);
    HDC mem = ::CreateCompatibleDC(src);
    HBITMAP bmp = ::CreateCompatibleBitmap(src, cw, ch);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::BitBlt(mem, 0, 0, cw, ch, src, FromScreen ? r.left : 0, FromScreen ? r.top : 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::ReleaseDC(from, src);
    bool ok = false;
    {
        Gdiplus::Bitmap image(bmp, nullptr);
        UINT n = 0, size = 0;
        Gdiplus::GetImageEncodersSize(&n, &size);
        std::vector<unsigned char> buf(size);
        auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
        if (size && Gdiplus::GetImageEncoders(n, size, codecs) == Gdiplus::Ok)
            for (UINT i = 0; i < n; ++i)
                if (std::wstring_view(codecs[i].MimeType) == L"image/png")
                    ok = image.Save(Path.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
    }
    ::DeleteObject(bmp);
    return ok;
}

} // namespace kw::ui
