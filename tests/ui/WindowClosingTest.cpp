// Closing the window while work of its own is under way, over the real settings file: a version
// check against a server that drips its answer, and an export whose save dialog is open when the
// close arrives. The window must close within a few seconds and leave its settings file whole.
#ifdef _WIN32

#include "../support/LoopbackHttpServer.h"
#include "WindowOverFiles.h"
#include "ui/ResultsPage.h"

#include <chrono>

namespace kw::ui {
namespace {

class WindowClosing : public TWindowOverFiles {
protected:
    WindowClosing() : TWindowOverFiles("kw_closing_") {}
    void WriteSettings(const std::string& Lines) {
        std::ofstream(Dir / "app" / "Kwensa.dat", std::ios::binary) << "[Settings]\r\n" << Lines;
    }
    void Pump(int Ms) {
        const auto end = ::GetTickCount64() + static_cast<unsigned>(Ms);
        while (::GetTickCount64() < end && !Form->Closed()) {
            Form->ProcessMessages();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    static double SecondsSince(std::chrono::steady_clock::time_point T) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - T).count();
    }
    // What every close leaves: the values the window saves, and the line the test put there.
    void ExpectSettingsWhole(const std::string& Kept) {
        const std::string file = SettingsFile();
        EXPECT_NE(file.find("[Settings]"), std::string::npos) << file;
        EXPECT_NE(file.find("timeout_seconds="), std::string::npos) << file;
        EXPECT_NE(file.find("WindowMaximized="), std::string::npos) << file;
        EXPECT_NE(file.find(Kept), std::string::npos) << file;
    }
};

TEST_F(WindowClosing, DuringAVersionCheckAgainstADrippingServer) {
    test::TWinsock winsock;
    // Sixty bytes at one a second: the answer would take a minute.
    test::TLoopbackServer server(test::TLoopbackServer::Answer(200, "OK", std::string(60, 'x')),
                                 test::svDrip);
    const std::string url = "VersionCheckURL=http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    WriteSettings(url + "\r\n");
    Open();
    HWND footer = static_cast<HWND>(Form->FooterHandle());
    ::SendMessageW(footer, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    ::SendMessageW(footer, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    for (int waited = 0; waited < 10000 && server.Requests().empty(); waited += 50)
        Pump(50);
    ASSERT_FALSE(server.Requests().empty()) << "the check never reached the server";
    Pump(1500); // a few bytes have dripped in

    const auto start = std::chrono::steady_clock::now();
    Form->Close();
    EXPECT_TRUE(Form->Closed());
    Form.reset(); // the program's end: the window and its services go
    Services.reset();
    EXPECT_LT(SecondsSince(start), 5.0) << "the close waited for the server";
    ExpectSettingsWhole(url);
}

// The close arrives while the save dialog is open (the dialog's own loop dispatches it); the
// export that follows must neither touch the destroyed window nor spoil the saved settings.
class TClosingDialogs final : public IResultsDialogs {
public:
    TClosingDialogs(HWND Window, std::wstring File) : FWindow(Window), FFile(std::move(File)) {}
    std::optional<TSaveChoice> AskSaveFile(const std::u16string&, int) override {
        ::PostMessageW(FWindow, WM_CLOSE, 0, 0);
        const auto end = ::GetTickCount64() + 3000;
        MSG m;
        while (::IsWindow(FWindow) && ::GetTickCount64() < end) {
            while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) {
                    // As a modal loop does: the quit is for the loop outside.
                    ::PostQuitMessage(static_cast<int>(m.wParam));
                    break;
                }
                ::TranslateMessage(&m);
                ::DispatchMessageW(&m);
            }
            ::Sleep(10);
        }
        Asked = true;
        return TSaveChoice{std::u16string(FFile.begin(), FFile.end()), 2};
    }
    bool ConfirmOverwrite(const std::u16string&) override { return true; }
    void ShowInfo(const std::u16string&) override {}
    void ShowError(const std::u16string& Text) override { Errors.push_back(Text); }
    bool Asked = false;
    std::vector<std::u16string> Errors;

private:
    HWND FWindow;
    std::wstring FFile;
};

TEST_F(WindowClosing, WhileTheExportsSaveDialogIsOpen) {
    WriteSettings("WebsiteURL=https://kept.test/\r\n");
    Open();
    TResultsPage& page = Form->ResultsPage();
    Form->Session().SetAppState(asResults);
    page.SearchStarted(true, true, true, true);
    page.BeginUpdate("test");
    for (int i = 0; i < 2000; ++i) {
        TSearchResult r;
        r.ItemType = itFile;
        r.Path = u"C:\\Data\\";
        r.Name = u"row" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u".txt";
        r.ItemTypeStr = u"File";
        page.Add(r, false, true);
    }
    page.EndUpdate("test");
    const std::wstring out = (Dir / "list.csv").wstring();
    TClosingDialogs dialogs(static_cast<HWND>(Form->Handle()), out);
    page.SetDialogs(&dialogs);

    const auto start = std::chrono::steady_clock::now();
    const bool exported = page.ExportResults();
    EXPECT_TRUE(dialogs.Asked);
    EXPECT_TRUE(Form->Closed()) << "the close was dispatched while the dialog was open";
    // The rows are the user's: the file chosen before the close is still written.
    EXPECT_TRUE(exported);
    EXPECT_TRUE(dialogs.Errors.empty());
    EXPECT_GT(std::filesystem::file_size(Dir / "list.csv"), 2000u * 10);
    page.SetDialogs(nullptr);
    Form.reset();
    Services.reset();
    EXPECT_LT(SecondsSince(start), 10.0);
    ExpectSettingsWhole("WebsiteURL=https://kept.test/");
}

} // namespace
} // namespace kw::ui

#endif
