// The main window's frame, pages, scheme, placement, keys and its binding to the search session.
#include "ui/MainWindow.h"

#include "core/TextCompare.h"
#include "matching/TermMatchers.h"
#include "platform/win32/AppEnvironment.h"
#include "platform/win32/ProgramStart.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32SearchHost.h"
#include "search/CommandLine.h"
#include "search/SearchTexts.h"
#include "search/SessionText.h"
#include "services/VersionCheck.h"
#include "ui/AboutPage.h"
#include "ui/Controls.h"
#include "ui/LinePrompt.h"
#include "ui/LogPage.h"
#include "ui/PageBuilder.h"
#include "ui/PageWindow.h"
#include "ui/ResultsPage.h"
#include "ui/SavedPage.h"
#include "ui/SearchPages.h"
#include "ui/SettingsPage.h"
#include "ui/WindowFrame.h"
#include "ui/model/Keyboard.h"
#include "ui/model/Metrics.h"
#include "ui/model/Placement.h"
#include "walkers/ResponsivePump.h"

#include "ui/GdiPlusHeaders.h"

#include <algorithm>
#include <shlobj.h>
#include <shobjidl.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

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

} // namespace

// ---- The window -----------------------------------------------------------------------------------

struct TMainForm::TImpl final : public TControl, public ISearchView {
    TImpl(TUiServices S, TWin32SearchHost& H);
    ~TImpl() override;

    TUiServices Services;
    ISettingsSource& Settings() { return *Services.Settings; }
    ILanguageSource& Languages() { return *Services.Languages; }
    ISavedSearches& Saved() { return *Services.Saved; }
    IWebServices& Web() { return *Services.Web; }

    // The footer's version check: the click's state, and the answer handed over from the check's
    // thread.
    TFooterVersionCheck FFooterCheck;
    std::mutex FVersionAnswerLock;
    std::optional<std::pair<bool, std::u16string>> FVersionAnswer;
    void ShowFooterCheck();
    void FooterClick();
    void VersionAnswerArrived();

    TTheme Theme;
    // Every control of the window; the layout boxes only point at them.
    TPageBuilder Builder{Theme};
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

    // Search session, over the program's host.
    TWin32SearchHost& Host;
    TWin32EventLoop& Loop;
    std::unique_ptr<TResultsPage> ResultsPg;
    TResultsPage& Results() { return *ResultsPg; }
    std::unique_ptr<TSearchSession> Session;
    // The taskbar button's progress; absent where the shell offers none.
    ITaskbarList3* Taskbar = nullptr;
    int FTaskbarState = -1;
    void TaskbarProgress(bool Visible, int Value);

    // The title bar or the system's frame, placement and scheme; the tabs and the bottom bar.
    TWindowFrame Frame{*this, Theme, FrameHooks()};
    TWindowFrameHooks FrameHooks();
    TColorPanel* pnlTabs = nullptr;
    THList* hlistTabs = nullptr;
    std::array<TLineButton*, pgCount> FTabButtons{};
    std::array<TPage*, pgCount> FTabLists{};
    TColorPanel* pnlBottom = nullptr;
    THList* hlistButtons = nullptr;
    TGlyphButton *btnStart = nullptr, *btnStop = nullptr, *btnClose = nullptr;
    TGlyphButton *btnSaveSettings = nullptr, *btnRestoreSettings = nullptr;
    TGlyphButton *btnSaveSearch = nullptr, *btnStartSave = nullptr, *btnLoad = nullptr, *btnLoadRun = nullptr;
    TLabel* lblFooter = nullptr;
    TProgressBar* pbSearch = nullptr;

    // The pages; the Results page is ResultsPg.
    TSearchPages SearchPg{Builder, SearchPageHooks()};
    TSavedPage SavedPg{Builder, SavedPageHooks()};
    TLogPage LogPg{Builder};
    TSettingsPage SettingsPg{Builder, SettingsPageHooks()};
    TAboutPage AboutPg{Builder, Services.About, [this](const std::u16string& Url) { Web().OpenUrl(Url); }};
    TSearchPagesHooks SearchPageHooks();
    TSavedPageHooks SavedPageHooks();
    TSettingsPageHooks SettingsPageHooks();
    // The pages with a class of their own, for the steps they all take.
    std::array<TWindowPage*, 5> FormPages() { return {&SearchPg, &SavedPg, &LogPg, &SettingsPg, &AboutPg}; }

    // The catalogue's window values; the controls are copied in before every save.
    TWindowSettings FWin;
    bool FSettingsLoaded = false;
    bool FClosing = false;
    bool FClosed = false;
    bool FLock_tmrAfterShow = false, FLock_tmrEnvChange = false, FLock_tmrResponsive = false;
    bool FInResponsive = false;
    // Asked once: the rights do not change while the program runs.
    const bool FIsUserAdmin = kw::IsUserAdmin();
    std::u16string FCommandLine;

    void BuildFrame();
    TResultsPageHooks ResultsPageHooks();

    void FormResize();
    void ShowPage(int Page);
    int ActivePage() const;
    void UI_Responsive();
    void UI_Translate();
    void UI_SetColorMode();
    void ApplyColors();
    // Whether Box is the window of a page whose class applies its own colours and language.
    bool OwnsPage(const TLayoutBox* Box) const;
    void KeyUp(int Key, bool Ctrl, bool Shift, bool Alt);
    void StartClick();
    void StopClick();
    void ResetClick();
    void CloseWindow();
    // The window's stored values as the controls hold them now.
    TWindowSettings WindowNow();
    // One of the catalogue's operations on the controls; the changed values go back into them.
    void RunSettings(TSettingsAction Action);
    void FollowKinds() { RunSettings(saFollowKinds); }
    void btnSaveSettingsClick();
    void btnRestoreSettingsClick();
    // The text size of the whole window: the custom size when chosen, else the standard one.
    bool ApplyFontSize();
    // The name of a new saved search, asked with the first search line as the suggestion; nothing
    // when the user cancelled.
    std::optional<std::u16string> AskSavedName();
    void btnSaveSearchClick();
    void btnStartSaveClick();
    void ControlsToForm(TSearchForm& F);
    void FormToControls(const TSearchForm& F);
    void Settings_Load();
    void Settings_Save(bool Forced, bool Reload);
    void UI_Init_SettingsFileInfo();
    void ControlsToWindow(TWindowSettings& W);
    bool PreTranslate(MSG& Msg);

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

TMainForm::TImpl::TImpl(TUiServices S, TWin32SearchHost& H)
    : TControl(Theme, bkPanel), Services(S), Host(H), Loop(H.Loop()) {
    // A window without one of its services would quietly do less than asked: refuse it instead.
    if (!S.Translate || !S.Settings || !S.Languages || !S.Saved || !S.About || !S.Web)
        throw std::invalid_argument("TMainForm needs every service");
    Theme.Translate = S.Translate;
    ResultsPg = std::make_unique<TResultsPage>(Theme, ResultsPageHooks());
    Session = std::make_unique<TSearchSession>(Host.SessionDeps(*this, *ResultsPg));
}

TResultsPageHooks TMainForm::TImpl::ResultsPageHooks() {
    TResultsPageHooks h;
    h.IgnoreLines = [this] { return SearchPg.IgnoreLines(); };
    h.ExcludeLines = [this] { return SearchPg.ExcludeLines(); };
    h.AppendIgnoreLine = [this](const std::u16string& l) { SearchPg.AppendIgnoreLine(l); };
    h.AppendExcludeLine = [this](const std::u16string& l) { SearchPg.AppendExcludeLine(l); };
    h.SearchLines = [this] { return SearchPg.SearchLines(); };
    h.Website = [this] { return Web().Addresses().HomePage; };
    // The Settings page's choice as it stands, not as last saved.
    h.DblClickMode = [this] {
        const TDblClickChoice c = SettingsPg.DblClickChoice();
        return c == dcOpenPath ? dblOpenPath : c == dcCopy ? dblCopy : dblOpenFile;
    };
    h.PageShown = [this] { return ActivePage() == pgResults; };
    h.Searching = [this] { return Session->AppState() == asSearching; };
    h.StartVisible = [this] { return btnStart->Visible(); };
    h.CanReset = [this] {
        if (Session->AppState() == asSearching) return false;
        TSearchForm f;
        ControlsToForm(f);
        const TSettingsButtons b = Settings().Buttons(f, WindowNow());
        return CountLines(f.memSearch) > 0 || CountLines(f.memIgnore) > 0 || b.RestoreSources ||
               b.RestoreExcludes || !SearchPg.AllKinds() ||
               (ActivePage() == pgSearch && ResultsPg->Count() > 0) ||
               (FTabButtons[pgLog]->Visible() && !LogPg.Text().empty());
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

TSearchPagesHooks TMainForm::TImpl::SearchPageHooks() {
    TSearchPagesHooks h;
    h.Owner = [this] { return static_cast<void*>(FWnd); };
    h.IgnoreBoxesChanged = [this] { ResultsPg->RequestBoxesChanged(); };
    h.KindsChanged = [this] { FollowKinds(); };
    h.RestoreSources = [this] { RunSettings(saRestoreSources); };
    h.RestoreExcludes = [this] { RunSettings(saRestoreExcludes); };
    return h;
}

TSavedPageHooks TMainForm::TImpl::SavedPageHooks() {
    TSavedPageHooks h;
    h.Store = [this]() -> ISavedSearches& { return Saved(); };
    h.Form = [this]() -> TSearchForm& { return Session->Form; };
    h.ControlsToForm = [this] { ControlsToForm(Session->Form); };
    h.FormToControls = [this] { FormToControls(Session->Form); };
    h.Loaded = [this](bool Start) {
        ShowPage(pgSearch);
        if (Start) StartClick();
    };
    h.Changed = [this] { UI_Responsive(); };
    return h;
}

TSettingsPageHooks TMainForm::TImpl::SettingsPageHooks() {
    TSettingsPageHooks h;
    h.ColorModeChosen = [this] {
        if (FSettingsLoaded) UI_SetColorMode();
    };
    h.LanguageChosen = [this](const std::u16string& Id) {
        // The window already shows the language in memory.
        if (FSettingsLoaded && Id != Languages().Current() && Languages().Select(Id)) UI_Translate();
    };
    return h;
}

TWindowFrameHooks TMainForm::TImpl::FrameHooks() {
    TWindowFrameHooks h;
    h.Close = [this] { CloseWindow(); };
    h.ShowMenu = [this](int X, int Y) { ResultsPg->ShowContextMenu(X, Y); };
    h.Relayout = [this] {
        RECT rc;
        ::GetClientRect(FWnd, &rc);
        SetBounds(0, 0, rc.right, rc.bottom);
        FormResize();
        for (TPage* p : FTabLists)
            p->Relayout();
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
    Builder.DestroyControls();
}

// ---- Building -------------------------------------------------------------------------------------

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
    Builder.Changed = [this] { UI_Responsive(); };
    Frame.Build(Builder);

    pnlTabs = &Builder.Ctl<TColorPanel>(*this, 0);
    hlistTabs = &Builder.Make<THList>(*pnlTabs, 0);
    hlistTabs->SetSortByTags(true);
    hlistTabs->SetMarginLeft(Theme.S(6));
    hlistTabs->SetMarginTop(0);
    hlistTabs->SetMarginHorizontal(Theme.S(2));
    hlistTabs->SetResizeControls(true);
    for (int i = 0; i < pgCount; ++i) {
        TLineButton& b = Builder.Ctl<TLineButton>(*hlistTabs, Tabs[static_cast<std::size_t>(i)].Tag);
        b.SetText(Tabs[static_cast<std::size_t>(i)].English, Tabs[static_cast<std::size_t>(i)].Key);
        b.FadeInSteps = 10;
        b.FadeOutSteps = 5;
        b.ClickStepDelay = 5;
        b.LineMargin = 5;
        b.OnClick = [this, i] { ShowPage(i); };
        FTabButtons[static_cast<std::size_t>(i)] = &b;
        TPage& p = Builder.Make<TPage>(*this, 0, Theme, Tabs[static_cast<std::size_t>(i)].Scrolls);
        p.SetVisible(i == pgSearch);
        FTabLists[static_cast<std::size_t>(i)] = &p;
        p.Content.SetParent(&p);
    }
    pbSearch = &Builder.Ctl<TProgressBar>(*this, 0);
    pbSearch->SetVisible(false);

    pnlBottom = &Builder.Ctl<TColorPanel>(*this, 0);
    lblFooter = &Builder.Ctl<TLabel>(*pnlBottom, 0);
    lblFooter->Tip = true;
    lblFooter->OnClick = [this] { FooterClick(); };
    hlistButtons = &Builder.Make<THList>(*pnlBottom, 0);
    hlistButtons->SetReverseFill(true);
    hlistButtons->SetSortByTags(true);
    hlistButtons->SetMarginTop(0);
    hlistButtons->SetMarginLeft(0);
    hlistButtons->SetMarginHorizontal(Theme.S(10));
    btnClose = &Builder.Button(*hlistButtons, 1, u"Close", "Kwensa.button-close");
    btnStart = &Builder.Button(*hlistButtons, 2, u"Start search", "Kwensa.button-start");
    btnStart->DefaultButton = true;
    btnStop = &Builder.Button(*hlistButtons, 3, u"Stop search", "Kwensa.button-stop");
    btnStop->SetVisible(false);
    btnSaveSettings = &Builder.Button(*hlistButtons, 4, u"Save Settings", "Kwensa.button-save-settings");
    btnSaveSettings->SetVisible(false);
    btnSaveSettings->OnClick = [this] { btnSaveSettingsClick(); };
    btnRestoreSettings = &Builder.Button(*hlistButtons, 5, u"Restore Default Settings",
                                         "Kwensa.button-restore-default-settings");
    btnRestoreSettings->SetVisible(false);
    btnRestoreSettings->OnClick = [this] { btnRestoreSettingsClick(); };
    btnSaveSearch = &Builder.Button(*hlistButtons, 6, u"Save this search", "Kwensa.button-save-search");
    btnSaveSearch->OnClick = [this] { btnSaveSearchClick(); };
    btnStartSave =
        &Builder.Button(*hlistButtons, 7, u"Save search and Start", "Kwensa.button-save-and-start");
    btnStartSave->OnClick = [this] { btnStartSaveClick(); };
    btnLoad = &Builder.Button(*hlistButtons, 8, u"Load", "Kwensa.button-load");
    btnLoad->OnClick = [this] { SavedPg.Load(false); };
    btnLoadRun = &Builder.Button(*hlistButtons, 9, u"Load and start", "Kwensa.button-load-and-start");
    btnLoadRun->OnClick = [this] { SavedPg.Load(true); };
    for (TGlyphButton* b : {btnSaveSearch, btnStartSave, btnLoad, btnLoadRun})
        b->SetVisible(false);
    btnClose->OnClick = [this] { CloseWindow(); };
    btnStart->OnClick = [this] { StartClick(); };
    btnStop->OnClick = [this] { StopClick(); };

    ResultsPg->Build(FTabLists[pgResults]->Content, 1);
    SearchPg.Build(*FTabLists[pgSearch]);
    SavedPg.Build(*FTabLists[pgSaved]);
    SearchPg.BuildIgnore(*FTabLists[pgIgnore]);
    LogPg.Build(*FTabLists[pgLog]);
    SettingsPg.Build(*FTabLists[pgSettings]);
    AboutPg.Build(*FTabLists[pgAbout]);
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

void TMainForm::TImpl::FormResize() {
    if (!FWnd || !pnlTabs) return;
    RECT rc;
    ::GetClientRect(FWnd, &rc);
    const int W = rc.right, H = rc.bottom;
    const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
    const int b = Frame.Border();
    const int titleH = Frame.TitleHeight();
    const int tabsH = Theme.S(44);
    const int bottomH = ButtonHeight(screenW, PPIRate(Theme.Dpi())) + Theme.S(18);
    const int progH = std::max(ProgressHeight(screenH), Theme.S(3));
    const int inner = W - 2 * b;

    Frame.Layout();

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
    for (TGlyphButton* btn : {btnStart, btnStop, btnClose, btnSaveSettings, btnRestoreSettings, btnSaveSearch,
                              btnStartSave, btnLoad, btnLoadRun}) {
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

bool TMainForm::TImpl::HandleMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam,
                                     std::intptr_t& Result) {
    switch (Msg) {
    case WM_NCCALCSIZE:
    case WM_NCACTIVATE:
    case WM_NCHITTEST:
    case WM_NCLBUTTONDBLCLK:
    case WM_GETMINMAXINFO:
        // What the frame leaves to the system goes there directly.
        return Frame.HandleMessage(Msg, WParam, LParam, Result);
    case WM_SIZE: {
        TDeferWindows defer(Theme);
        RECT rc;
        ::GetClientRect(FWnd, &rc);
        SetBounds(0, 0, rc.right, rc.bottom);
        FormResize();
        Frame.SizeChanged();
        UI_Responsive();
        return true;
    }
    case WM_DPICHANGED: {
        const int oldDpi = Theme.Dpi(), newDpi = HIWORD(WParam);
        Theme.SetDpi(newDpi);
        if (oldDpi != newDpi) TWindowFrame::Rescale(*this, oldDpi, newDpi);
        const RECT* r = reinterpret_cast<const RECT*>(LParam);
        ApplyColors();
        ::SetWindowPos(FWnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        UI_Translate();
        return true;
    }
    case WM_CONTEXTMENU: {
        // A right click anywhere the control under it has no menu of its own; from the keyboard
        // (no point given) at the mouse.
        POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
        if (LParam == -1) ::GetCursorPos(&pt);
        // The saved-search list has its own menu.
        if (ActivePage() == pgSaved && SavedPg.ShowMenu(pt.x, pt.y)) return true;
        ResultsPg->ShowContextMenu(pt.x, pt.y);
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
            // Before the command line may start a search whose workers make temporary files.
            CleanTempFolderOfEarlierRuns();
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
                    // The parse does not start with an unknown /In: kind; the user is told which.
                    if (!r.UnknownContentKinds.empty())
                        ShowError(UnknownContentKindText(r.UnknownContentKinds.front()), spSearch);
                    else if (r.AutoStart && !r.NoStart)
                        StartClick();
                }
            }
            UI_Init_SettingsFileInfo();
            UI_Responsive();
            FLock_tmrAfterShow = false;
            return true;
        }
        if (WParam == tmrEnvChange && !FLock_tmrEnvChange && !FClosing) {
            FLock_tmrEnvChange = true;
            Frame.CheckEnvironment();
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
        if (Frame.ColorMode() == cmSystem && LParam &&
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
    if (Page == pgAbout) AboutPg.Refresh();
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
        SearchPg.FocusSearch();
        break;
    case pgIgnore:
        SearchPg.FocusIgnore();
        break;
    case pgSaved:
        SavedPg.Focus();
        break;
    case pgLog:
        LogPg.Focus();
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
    // A new text size re-measures everything and comes back here.
    if (ApplyFontSize()) return;
    TDeferWindows defer(Theme);
    FInResponsive = true;
    TSearchForm form;
    ControlsToForm(form);
    const TWindowSettings win = WindowNow();
    const TSettingsButtons buttons = Settings().Buttons(form, win);
    TWindowState state;
    state.SettingsChanged = buttons.Changed;
    state.SourcesDiffer = buttons.RestoreSources;
    state.ExcludesDiffer = buttons.RestoreExcludes;
    state.IsUserAdmin = FIsUserAdmin;
    state.SavedSelected = SavedPg.CanLoad();
    state.AppState = Session->AppState();
    state.ActivePage = static_cast<TPageIndex>(ActivePage());
    state.SavedSearches = static_cast<int>(SavedPg.Names().size());
    state.ShowProgress = Session->ShowProgress();
    state.Closing = FClosing;
    const TShownParts shown = ShownParts(form, win, state);

    SearchPg.ApplyShown(shown);
    SavedPg.ShowTip(shown.Tips);
    SettingsPg.ShowFontSize(shown.FontSizeBox);
    if (shown.StandardFrame != Frame.Standard()) Frame.Apply(shown.StandardFrame);

    // Tabs.
    for (int i = 0; i < pgCount; ++i)
        FTabButtons[static_cast<std::size_t>(i)]->SetVisible(shown.Tabs[static_cast<std::size_t>(i)]);
    // A page whose tab went away gives way to the Search page.
    if (!shown.Tabs[static_cast<std::size_t>(state.ActivePage)]) {
        FInResponsive = false;
        ShowPage(pgSearch);
        return;
    }
    btnStart->SetVisible(shown.Start);
    btnStop->SetVisible(shown.Stop);
    btnSaveSettings->SetVisible(shown.SaveSettings);
    btnRestoreSettings->SetVisible(shown.RestoreSettings);
    btnSaveSearch->SetVisible(shown.SaveSearch);
    btnStartSave->SetVisible(shown.StartSave);
    btnLoad->SetVisible(shown.Load);
    btnLoadRun->SetVisible(shown.Load);
    pbSearch->SetVisible(shown.Progress);

    for (TWindowPage* p : {static_cast<TWindowPage*>(&SearchPg), static_cast<TWindowPage*>(&SettingsPg)})
        p->SetLocked(shown.Locked);

    // Sizes.
    SearchPg.SetBoxHeight(Theme.S(shown.BoxHeight96));
    for (TPage* p : FTabLists) {
        if (!p->Scrolls()) {
            // Pages that do not scroll give their last control the rest of the height.
            TLayoutBox* last = p->Content.Children().empty() ? nullptr : p->Content.Children().back();
            for (TLayoutBox* c : p->Content.Children())
                if (c->Tag > (last ? last->Tag : -1)) last = c;
            if (p == FTabLists[pgSaved]) last = &SavedPg.List();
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
    const bool counts = !win.chkHideCounts;
    const std::array<long long, pgCount> n = {Results().VisibleCount(),
                                              CountLines(form.memSearch),
                                              static_cast<long long>(SavedPg.Names().size()),
                                              CountLines(form.memIgnore),
                                              LogPg.LineCount(),
                                              -1,
                                              -1};
    for (int i = 0; i < pgCount; ++i) {
        const TTabInfo& t = Tabs[static_cast<std::size_t>(i)];
        if (counts && t.EnglishX)
            FTabButtons[static_cast<std::size_t>(i)]->SetRawText(
                FormatText(Theme.Tr(t.EnglishX, t.KeyX), {IntToText(n[static_cast<std::size_t>(i)])}));
        else
            FTabButtons[static_cast<std::size_t>(i)]->SetRawText(Theme.Tr(t.English, t.Key));
    }
    FormResize();
    // Pages without windows yet are laid out when they get them (EnsurePage).
    for (int i = 0; i < pgCount; ++i)
        if (PageLaidOut(i)) FTabLists[static_cast<std::size_t>(i)]->Relayout();
    Builder.AlignLabelColumns();
    for (int i = 0; i < pgCount; ++i)
        if (PageLaidOut(i)) FTabLists[static_cast<std::size_t>(i)]->Relayout();
    FInResponsive = false;
}

// ---- Colours, language, DPI -----------------------------------------------------------------------

bool TMainForm::TImpl::OwnsPage(const TLayoutBox* Box) const {
    for (std::size_t i = 0; i < FTabLists.size(); ++i)
        if (Box == FTabLists[i] && i != pgResults) return true;
    return false;
}

void TMainForm::TImpl::ApplyColors() {
    // The frame and the Results page here; the other pages apply their own.
    for (TLayoutBox* c : Children()) {
        if (OwnsPage(c)) continue;
        if (auto* ctl = dynamic_cast<TControl*>(c)) ApplyControlColors(*ctl, Theme);
        ApplyColorsBelow(*c, Theme);
    }
    for (TWindowPage* p : FormPages())
        p->ApplyColors();
}

void TMainForm::TImpl::UI_SetColorMode() {
    Frame.SetColorMode(SettingsPg.ColorModeChoice());
    const TPalette& p = Theme.Colors();
    // Before the window is first shown there is nothing to hold back or redraw; WM_SETREDRAW would
    // even mark the hidden window visible and have it painted for nothing.
    const bool shown = ::IsWindowVisible(FWnd) != FALSE;
    if (shown) ::SendMessageW(FWnd, WM_SETREDRAW, FALSE, 0);
    std::optional<TDeferWindows> defer(std::in_place, Theme);
    ApplyColors();
    Frame.ApplyColors();
    pnlTabs->SetBackColor(p.PageBack);
    pnlBottom->SetBackColor(p.PageBack);
    pbSearch->SetBackColor(p.PageBack);
    for (TPage* pg : FTabLists) {
        pg->SetBackColor(p.PageBack);
        ApplyScrollBarScheme(pg->Handle(), p.Dark, pg->ScrollScheme);
    }
    ShowPage(ActivePage());
    defer.reset();
    if (!shown) return;
    ::SendMessageW(FWnd, WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(FWnd, nullptr, nullptr,
                   RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TMainForm::TImpl::UI_Translate() {
    TDeferWindows defer(Theme);
    Theme.SetFontFace(UiFontFace(Languages().Current()));
    // The offer of the version check follows the language; a search summary stays as it is.
    if (lblFooter->HandCursor) ShowFooterCheck();
    // The frame and the Results page here; the other pages translate their own.
    TranslateTree(*this, [this](const TLayoutBox* b) { return OwnsPage(b); });
    for (TWindowPage* p : FormPages())
        p->Translate();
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
    // Type-to-filter needs the character a key types, which comes as WM_CHAR (PreTranslate).
    s.TypeToFilterPossible = false;
    if (HWND focus = ::GetFocus(); focus && ::IsWindowVisible(focus)) {
        wchar_t cls[8] = {};
        s.EditFocused = ::GetClassNameW(focus, cls, 8) > 0 && ::lstrcmpiW(cls, L"Edit") == 0;
    }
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
        // The state stays: the Results and Log tabs of the last search must stay reachable.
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
        SearchPg.TidyFocusedBox(::GetFocus());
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
    if (Msg.message == WM_CHAR && ActivePage() == pgResults &&
        (Msg.hwnd == FWnd || ::IsChild(FWnd, Msg.hwnd)) &&
        ResultsPg->CharTyped(Msg.hwnd, static_cast<char16_t>(Msg.wParam), ::GetKeyState(VK_CONTROL) < 0,
                             ::GetKeyState(VK_MENU) < 0))
        return true;
    if (FWnd && ::IsDialogMessageW(FWnd, &Msg)) return true;
    return false;
}

void TMainForm::TImpl::StartClick() {
    if (Session->AppState() == asSearching) return;
    ControlsToForm(Session->Form);
    if (Session->btnStartXClick() && Session->AppState() == asSearching) {
        const TSearchForm& f = Session->Form;
        ResultsPg->SearchStarted(f.chkFolders, f.chkFiles, f.chkEntries, f.chkKeys);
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
    LogPg.Clear();
    // Every option and path as a new window has it, and the results' filters with them.
    RunSettings(saInitSearch);
    ResultsPg->SetFilterText(u"", u"");
    ResultsPg->ChooseSort(sortName1);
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

TWindowSettings TMainForm::TImpl::WindowNow() {
    // FWin holds what the controls do not: the computed defaults of the settings-changed test.
    TWindowSettings w = FWin;
    ControlsToWindow(w);
    return w;
}

void TMainForm::TImpl::RunSettings(TSettingsAction Action) {
    if (!FSettingsLoaded || Session->AppState() == asSearching) return;
    TSearchForm f;
    ControlsToForm(f);
    TWindowSettings w = WindowNow();
    Settings().Run(Action, f, w);
    if (Action == saFollowKinds || Action == saRestoreSources || Action == saRestoreExcludes) {
        SearchPg.PathsToControls(f);
    } else {
        FormToControls(f);
        SettingsPg.WindowToControls(w);
    }
    FWin.FHideTipsDefVal = w.FHideTipsDefVal;
    UI_Responsive();
}

void TMainForm::TImpl::btnSaveSettingsClick() {
    Settings_Save(true, true);
    ShowPage(pgSearch);
    if (FTabButtons[pgResults]->Visible()) ShowPage(pgResults);
}

void TMainForm::TImpl::btnRestoreSettingsClick() {
    RunSettings(saRestoreDefaults);
    SettingsPg.SetColorModeChoice(cmSystem);
    FollowKinds();
}

std::optional<std::u16string> TMainForm::TImpl::AskSavedName() {
    const std::vector<std::u16string> lines = SearchPg.SearchLines();
    const std::u16string suggestion = lines.empty() ? std::u16string() : TrimText(lines.front());
    for (;;) {
        // A name out of bounds asks again, with the first suggestion rather than the rejected entry.
        std::optional<std::u16string> name = AskLine(
            FWnd, Theme, Theme.Tr(u"Saved searches", "Kwensa.button-saved"),
            Theme.Tr(u"Please enter a short name for this saved search.", "Kwensa.please-enter-saved-name"),
            suggestion);
        if (!name || (name->size() >= 4 && name->size() <= 99)) return name;
    }
}

void TMainForm::TImpl::btnSaveSearchClick() {
    const std::optional<std::u16string> name = AskSavedName();
    if (!name) return;
    TSearchForm f;
    ControlsToForm(f);
    Saved().Save(*name, f);
    SavedPg.Refresh();
    ShowPage(pgSaved);
}

void TMainForm::TImpl::btnStartSaveClick() {
    if (Session->AppState() == asSearching) return;
    // The Start button's checks first: a search that cannot start is not saved either.
    ControlsToForm(Session->Form);
    if (!Session->Search_ValidateInput()) return;
    const std::optional<std::u16string> name = AskSavedName();
    if (!name) return;
    TSearchForm f;
    ControlsToForm(f);
    const bool saved = Saved().Save(*name, f);
    SavedPg.Refresh();
    if (saved) StartClick();
}

bool TMainForm::TImpl::ApplyFontSize() {
    const TWindowSettings w = WindowNow();
    const int points = w.chkUseCustomFontSize ? w.trackFontSize : 9;
    if (points == Theme.FontSize()) return false;
    Theme.SetFontSize(points);
    ApplyColors();
    UI_Translate();
    return true;
}

void TMainForm::TImpl::ControlsToForm(TSearchForm& F) {
    SearchPg.ControlsToForm(F);
    SettingsPg.ControlsToForm(F);
}

void TMainForm::TImpl::FormToControls(const TSearchForm& F) {
    SearchPg.FormToControls(F);
    SettingsPg.FormToControls(F);
}

// ---- Settings (general values; the settings issue owns the file) -----------------------------------

void TMainForm::TImpl::ControlsToWindow(TWindowSettings& W) {
    SettingsPg.ControlsToWindow(W);
    const TColorMode mode = Frame.ColorMode();
    W.DarkMode = mode == cmAlwaysDark ? dmAlways : mode == cmNeverDark ? dmNever : dmSystem;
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
    SettingsPg.WindowToControls(FWin);
    // The colour mode and the language are read at their own time, one value each.
    const std::u16string mode = s.Load("DarkMode", u"1");
    SettingsPg.SetColorModeChoice(mode == u"2" ? cmAlwaysDark : mode == u"3" ? cmNeverDark : cmSystem);
    UI_Init_SettingsFileInfo();
    auto languages = Languages().Languages();
    int current = -1;
    const std::u16string cur = Languages().Current();
    for (std::size_t i = 0; i < languages.size(); ++i)
        if (languages[i].first == cur) current = static_cast<int>(i);
    SettingsPg.SetLanguages(std::move(languages), current);
    FWin.FDefaultTranslationIdx = current;
    FWin.lbTranslationsIndex = current;
    // The results' filter boxes as stored (or emptied).
    ResultsPg->SetFilterText(FWin.edtFilterInclude, FWin.edtFilterExclude);
    SavedPg.Refresh();
}

void TMainForm::TImpl::Settings_Save(bool Forced, bool Reload) {
    // While a search runs the session's form is the one it started with; the controls are locked.
    if (Session->AppState() != asSearching) ControlsToForm(Session->Form);
    ControlsToWindow(FWin);
    if (Settings().SaveAll(Session->Form, FWin, Forced, Reload) && !FClosing) UI_Init_SettingsFileInfo();
}

void TMainForm::TImpl::UI_Init_SettingsFileInfo() {
    SettingsPg.SetSettingsFileText(Settings().Description(), Settings().SettingsFileWarning());
}

// ---- ISearchView ----------------------------------------------------------------------------------

void TMainForm::TImpl::ShowError(const std::u16string& Message, TSearchPage Page) {
    ShowPage(Page == spIgnore ? pgIgnore : Page == spResults ? pgResults : Page == spLog ? pgLog : pgSearch);
    std::u16string text = Message;
    for (std::size_t p; (p = text.find(u"<br>")) != std::u16string::npos;)
        text.replace(p, 4, u"\r\n");
    ::MessageBoxW(FWnd, ToWide(text).c_str(), L"Kwensa", MB_OK | MB_ICONERROR);
}

void TMainForm::TImpl::LogLine(const std::u16string& Line) {
    LogPg.AppendLine(Line);
}
void TMainForm::TImpl::ClearLog() {
    LogPg.Clear();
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
    ::MessageBoxW(FWnd, ToWide(out.Text).c_str(), L"Kwensa", MB_OK | MB_ICONERROR);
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

TMainForm::TMainForm(TUiServices Services, TWin32SearchHost& Host)
    : FImpl(std::make_unique<TImpl>(Services, Host)) {}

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
    m.Frame.InitPlacement(m.Settings());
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
    m.SearchPg.FocusSearch();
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
    return FImpl->AboutPg.LinkHandle(Forum);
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
    m.SettingsPg.SetColorModeChoice(static_cast<TColorMode>(Mode));
    m.UI_SetColorMode();
}
bool TMainForm::DarkMode() const {
    return FImpl->Frame.Dark();
}

TDblClickChoice TMainForm::DoubleClickMode() const {
    return FImpl->SettingsPg.DblClickChoice();
}

bool TMainForm::StandardFrame() const {
    return FImpl->Frame.Standard();
}

void* TMainForm::ControlHandle(std::string_view Key) const {
    // A control on a page not shown so far gets its window: the caller means to click it.
    std::vector<std::pair<TLayoutBox*, int>> stack{{FImpl.get(), -1}};
    while (!stack.empty()) {
        auto [b, page] = stack.back();
        stack.pop_back();
        // Controls without a key (the registry type names) by their text.
        auto* c = dynamic_cast<TControl*>(b);
        const bool named =
            c && (c->Key().empty() ? c->Text() == std::u16string(Key.begin(), Key.end()) : c->Key() == Key);
        if (c && c != FImpl.get() && named) {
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
    m.SettingsPg.SelectLanguage(Id);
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
    FImpl->SearchPg.SetSearchText(Text);
}
void TMainForm::SetSourcesText(std::u16string_view Text) {
    FImpl->SearchPg.SetSourcesText(Text);
}
std::u16string TMainForm::LogText() const {
    return FImpl->LogPg.Text();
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
