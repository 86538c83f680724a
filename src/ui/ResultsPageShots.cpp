/*
 * Runs a real search over a small temporary tree of files and a registry key under
 * HKEY_CURRENT_USER, then saves pictures of the Results page and removes both. PrepareTree writes
 * every item the search should find. SaveResultsPageScreenshots fills the session's search form
 * and starts the search, then pumps messages until the search ends or 20 seconds pass. For each
 * colour scheme it saves three pictures: the plain list, the list with the first drop-down open,
 * and the second row's context menu. Pump is what lets the window lay out and paint between steps.
 */
#include "ui/ResultsPageShots.h"

#include "ui/MainWindow.h"
#include "ui/ResultsPage.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace kw::ui {

namespace {

constexpr wchar_t ShotsKey[] = L"Software\\KwensaShots";

// Each kind the form asks for gets at least one row: files, folders, the settings key, and its two
// entries.
void PrepareTree(const std::filesystem::path& Root) {
    std::filesystem::create_directories(Root / "kwshot projects" / "kwshot archive");
    std::ofstream(Root / "kwshot budget 2026.xlsx") << std::string(48'000, 'x');
    std::ofstream(Root / "kwshot projects" / "kwshot notes.txt") << "notes";
    // Found by its content: the row shows where.
    std::ofstream(Root / "kwshot projects" / "meeting minutes.txt")
        << "Present: the board\nAgreed: the kwshot budget for the spring fair, with the kwshot stand\n";
    // The 1,500,000-byte body gives this row a size far from the 48,000 bytes of the spreadsheet.
    std::ofstream(Root / "kwshot projects" / "kwshot report with a rather long name for clipping.pdf")
        << std::string(1'500'000, 'p');
    HKEY k = nullptr;
    // RegCreateKeyExW also creates the missing ShotsKey parent. If it fails, no registry rows
    // exist and the search finds only files and folders.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(ShotsKey) + L"\\kwshot settings").c_str(), 0,
                          nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) == ERROR_SUCCESS) {
        const std::wstring colour = L"kwshot blue";
        ::RegSetValueExW(k, L"kwshot colour", 0, REG_SZ, reinterpret_cast<const BYTE*>(colour.c_str()),
                         static_cast<DWORD>((colour.size() + 1) * sizeof(wchar_t)));
        const DWORD count = 42;
        ::RegSetValueExW(k, L"kwshot count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                         sizeof(count));
        ::RegCloseKey(k);
    }
}

// Each round handles pending messages and then waits 30 ms, so Pump(Form, 5) gives the window
// about 150 ms.
void Pump(TMainForm& Form, int Rounds) {
    for (int i = 0; i < Rounds; ++i) {
        Form.ProcessMessages();
        ::Sleep(30);
    }
}

} // namespace

int SaveResultsPageScreenshots(TMainForm& Form, const std::wstring& Folder, const std::wstring& Tag) {
    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    const std::filesystem::path root = std::filesystem::path(tmp) / "kwensa shots";
    std::error_code ec;
    // Clears a tree left by an earlier run; errors land in ec and are ignored, so a missing folder
    // is fine.
    std::filesystem::remove_all(root, ec);
    PrepareTree(root);

    // The settings go straight into the session's form; FormToControls then copies them into the
    // page's controls before StartClick.
    TSearchForm& f = Form.Session().Form;
    f.chkFiles = f.chkFolders = f.chkKeys = f.chkEntries = true;
    f.chkEntryName = f.chkEntryValue = true;
    f.chkSearchByContent = f.chkContentTxt = true;
    f.memSearch = {u"kwshot"};
    f.memIgnore.clear();
    std::wstring rootText = root.wstring();
    // The path source ends in a backslash, as BrowseFolder also makes picked folders end. The
    // wstring-to-u16string copy goes element by element.
    if (rootText.back() != L'\\') rootText += L'\\';
    f.memSources = {std::u16string(rootText.begin(), rootText.end()),
                    u"HKEY_CURRENT_USER\\Software\\KwensaShots\\"};
    Form.FormToControls();
    Form.StartClick();
    // The wait ends when the state leaves asSearching or after 20,000 ms. A search still running
    // then is left running, and the pictures show the rows found so far.
    const ULONGLONG until = ::GetTickCount64() + 20'000;
    while (Form.Session().AppState() == asSearching && ::GetTickCount64() < until)
        Pump(Form, 1);
    Form.ShowPage(pgResults);
    Pump(Form, 5);

    int failures = 0;
    TResultsPage& page = Form.ResultsPage();
    // The file is Folder\Tag-Kind.png, for example out\v1-dark-results-list.png; each failed save
    // adds one.
    auto shot = [&](const std::wstring& Kind, bool FromScreen) {
        if (!Form.SaveScreenshot(Folder + L"\\" + Tag + L"-" + Kind + L".png", FromScreen)) ++failures;
    };
    for (int scheme : {3, 2}) {
        const std::wstring kind = scheme == 2 ? L"dark" : L"light";
        Form.SetColorMode(scheme);
        Form.ShowPage(pgResults);
        Pump(Form, 5);
        shot(kind + L"-results-list", false);
        // Drop-down 0 is opened for its picture and then hidden, so it does not cover the menu
        // picture.
        page.ToggleDropDown(0);
        Pump(Form, 5);
        shot(kind + L"-results-filters", false);
        page.HideDropDowns();
        // The menu of the second row, opened where a right click on it would open it.
        TResultsListControl* list = page.ListControl();
        // The menu needs a second visible row; with fewer rows that picture counts as a failure
        // without being tried.
        if (list && page.Model().List().CountVisible() > 1) {
            // Focusing row 1 by its RowID and then calling ModelChanged draws that row as focused
            // beneath the menu.
            page.Model().List().FocusRow(page.Model().List().VisibleRow(1).RefData.RowID);
            list->ModelChanged();
            int l = 0, t = 0, r = 0, b = 0;
            list->RowRect(1, l, t, r, b);
            // The point is one third across and halfway down row 1, turned into screen
            // coordinates.
            POINT p{l + (r - l) / 3, (t + b) / 2};
            ::ClientToScreen(list->Handle(), &p);
            // The menu picture is taken from the screen while the menu is shown. The handler
            // captures this round's kind, so it is cleared once ShowContextMenu returns.
            page.OnMenuShown = [&] { shot(kind + L"-results-menu", true); };
            page.ShowContextMenu(p.x, p.y);
            page.OnMenuShown = nullptr;
        } else {
            ++failures;
        }
        Pump(Form, 3);
    }
    // Deletes the whole key tree that ShotsKey names, through its Software parent.
    HKEY k = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
        ::RegDeleteTreeW(k, L"KwensaShots");
        ::RegCloseKey(k);
    }
    // Cleanup errors are ignored; failures counts only pictures.
    std::filesystem::remove_all(root, ec);
    return failures;
}

} // namespace kw::ui
