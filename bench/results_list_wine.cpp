// The drawn results list under Wine, at the result limit of 4,999 rows, timed as a user meets it:
// every step ends with the paint the message loop would run next (UpdateWindow on whatever the
// control invalidated, nothing forced), so a figure includes the drawing that makes the change
// visible, and only that drawing.
// - adding the rows in the batches a search delivers (250 rows a batch, one paint per batch since a
//   search delivers a batch every 100 ms): in arrival order with the view at the top, and again
//   with a sort chosen so that new rows keep sorting in among those on screen; split into the
//   model's share (adds and its filter pass), the list's (layout, anchor, scroll bar) and the paint;
// - one full repaint of a 1080-pixel-high list, and its drawing alone into a memory bitmap;
// - 100 wheel steps of 120 pixels, each with its paint;
// - a filter pass per keystroke while a filter is typed, with its paint;
// with the process's GDI and USER object counts along the way. Goals: each repaint under 16 ms,
// adding all rows under 200 ms, and no growth of objects with the row count.
// Built for Windows by bench/results_list_wine.sh; natively there is nothing to measure.
#ifdef _WIN32

#include "results/ResultsModel.h"
#include "ui/Controls.h"
#include "ui/ResultsListControl.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace kw;

double NowMs() {
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

TSearchResult MakeResult(int I) {
    static const char16_t* words[] = {u"Report", u"invoice", u"Photo", u"notes",
                                      u"Setup",  u"readme",  u"data"};
    TSearchResult r;
    const std::string n = std::to_string((I * 7919) % 100000);
    const std::u16string num(n.begin(), n.end());
    const std::string f = std::to_string(I % 40);
    r.Name = std::u16string(words[I % 7]) + num;
    switch (I % 4) {
    case 0:
        r.ItemType = itFolder;
        r.ItemTypeStr = u"Folder";
        r.Path = u"C:\\Users\\Someone\\Documents\\Project " + std::u16string(f.begin(), f.end()) + u"\\";
        break;
    case 1:
        r.ItemType = itKey;
        r.ItemTypeStr = u"Registry key";
        r.Path = u"HKEY_CURRENT_USER\\Software\\Vendor\\";
        break;
    case 2:
        r.ItemType = itEntry;
        r.ItemTypeStr = u"Registry entry: REG_SZ";
        r.Path = u"HKEY_CURRENT_USER\\Software\\Vendor\\Settings\\";
        r.EntryValue = u"some data " + num;
        break;
    default:
        r.ItemType = itFile;
        r.ItemTypeStr = u"File: TXT";
        r.Name += u".txt";
        r.FileSize = static_cast<std::uint64_t>(I) * 1337;
        r.Path = u"C:\\Users\\Someone\\Documents\\Project " + std::u16string(f.begin(), f.end()) + u"\\";
        break;
    }
    return r;
}

void Objects(const char* When) {
    std::printf("%-28s GDI objects %lu, USER objects %lu\n", When,
                ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS),
                ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS));
}

struct TStats {
    std::vector<double> V;
    void Print(const char* What) {
        std::sort(V.begin(), V.end());
        double sum = 0;
        for (double v : V)
            sum += v;
        std::printf("%-28s n=%zu  total %.1f ms  median %.2f ms  max %.2f ms\n", What, V.size(), sum,
                    V[V.size() / 2], V.back());
    }
};

} // namespace

int wmain() {
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    kw::ui::TGdiPlus gdiplus;
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KwResultsBenchHost";
    ::RegisterClassW(&wc);
    HWND host = ::CreateWindowExW(0, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 1100,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    TResultsModel model;
    kw::ui::TResultsListControl list(model.List());
    list.Create(host, 0, 0, 1180, 1080, 96);
    const HWND lw = list.Handle();
    RECT client;
    ::GetClientRect(lw, &client);
    // The paint the message loop would run now; how many pixel rows it covered goes to Rows.
    auto paint = [&](long* Rows = nullptr) {
        RECT u{};
        if (::GetUpdateRect(lw, &u, FALSE) && Rows) *Rows += u.bottom - u.top;
        ::UpdateWindow(lw);
    };
    auto pump = [] {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&m);
    };
    pump();
    paint();
    Objects("empty list:");

    // A fast search delivers a few hundred rows per 100 ms batch.
    constexpr int Rows = 4999, BatchSize = 250;
    auto add = [&](const char* What, TSortOption Sort) {
        model.Clear();
        model.ResetSortMode();
        if (Sort != sortNone) model.SetSortOption(Sort);
        list.ModelChanged();
        paint();
        TStats batches;
        double modelMs = 0, listMs = 0, paintMs = 0;
        long paintedRows = 0;
        for (int from = 0; from < Rows; from += BatchSize) {
            const double t0 = NowMs();
            model.BeginUpdate("bench");
            for (int i = from; i < std::min(Rows, from + BatchSize); ++i)
                model.Add(MakeResult(i), true, true);
            model.EndUpdate("bench");
            const double t1 = NowMs();
            list.ModelChanged();
            const double t2 = NowMs();
            paint(&paintedRows);
            const double t3 = NowMs();
            modelMs += t1 - t0;
            listMs += t2 - t1;
            paintMs += t3 - t2;
            batches.V.push_back(t3 - t0);
        }
        std::printf("%s\n", What);
        std::printf("  %-26s %.1f ms for %d rows (model %.1f, list %.1f, paint %.1f)\n",
                    "total:", modelMs + listMs + paintMs, Rows, modelMs, listMs, paintMs);
        batches.Print("  per batch:");
        std::printf("  %-26s %ld pixel rows in %zu batches (%.1f screens)\n", "repainted:", paintedRows,
                    batches.V.size(), static_cast<double>(paintedRows) / client.bottom);
    };
    add("adding, arrival order, view at the top:", sortNone);
    add("adding, sorted by name (rows sort in on screen):", sortName1);
    Objects("after 4,999 rows:");

    TStats paints;
    for (int i = 0; i < 30; ++i) {
        const double t = NowMs();
        ::InvalidateRect(lw, nullptr, FALSE);
        paint();
        paints.V.push_back(NowMs() - t);
    }
    paints.Print("full repaint (1080 px):");
    {
        // The drawing alone, without the copy to the screen.
        HDC screen = ::GetDC(lw);
        HDC mem = ::CreateCompatibleDC(screen);
        HBITMAP bmp = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ old = ::SelectObject(mem, bmp);
        TStats draws;
        for (int i = 0; i < 30; ++i) {
            const double t = NowMs();
            ::SendMessageW(lw, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
            draws.V.push_back(NowMs() - t);
        }
        ::SelectObject(mem, old);
        ::DeleteObject(bmp);
        ::DeleteDC(mem);
        ::ReleaseDC(lw, screen);
        draws.Print("  drawing alone (memory):");
    }

    TStats scrolls;
    long scrolledRows = 0;
    for (int i = 0; i < 100; ++i) {
        const double t = NowMs();
        ::SendMessageW(lw, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
        paint(&scrolledRows);
        scrolls.V.push_back(NowMs() - t);
    }
    scrolls.Print("wheel step + paint:");
    std::printf("  %-26s %ld pixel rows, scrolled to %d\n", "repainted:", scrolledRows, list.ScrollPos());
    Objects("after scrolling:");

    TStats typing;
    model.ResetSortMode();
    for (const char16_t* text : {u"r", u"re", u"rep", u"repo", u"repor", u"report", u"report1"}) {
        const double t = NowMs();
        model.FilterInclude = text;
        model.UI_ApplySearchFilters();
        list.ModelChanged();
        paint();
        typing.V.push_back(NowMs() - t);
    }
    typing.Print("filter pass per keystroke:");
    std::printf("  %-26s %d of %d rows\n", "visible at the end:", model.List().CountVisible(), Rows);
    model.SetSortOption(sortName1);
    {
        const double t = NowMs();
        model.UI_ApplySearchFilters();
        list.ModelChanged();
        paint();
        std::printf("%-28s %.2f ms\n", "sort by name + paint:", NowMs() - t);
    }
    Objects("at the end:");
    ::DestroyWindow(host);
    return 0;
}

#else

#include <benchmark/benchmark.h>
// The list draws with GDI and GDI+: see bench/results_list_wine.sh.
BENCHMARK_MAIN();

#endif
