// The window's web side driven by messages under Wine: the footer's version check (its answer
// arriving from another thread, the second click opening the website, clicks that must do
// nothing) and the About page's links, against a recording stand-in for the network.
#ifdef _WIN32

#include "../support/MemoryPathCounts.h"
#include "../support/MemoryUiServices.h"
#include "platform/win32/Win32SearchHost.h"
#include "ui/MainWindow.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace kw::ui {
namespace {

// Records what the window asks of the network without reaching it: Checks counts started checks,
// Opened keeps every address asked for in order, and a check stays running until a test calls
// Answer or the window calls StopVersionCheck.
class TRecordingWeb final : public IWebServices {
public:
    bool StartVersionCheck(TDoneFn Done) override {
        // A start while a check runs is refused and not counted, which is what lets the tests
        // expect Checks to stay 1 after a click during the check.
        if (FRunning) return false;
        ++Checks;
        FRunning = true;
        FDone = std::move(Done);
        return true;
    }
    bool VersionCheckRunning() override { return FRunning; }
    // Stopping delivers a failed, empty answer through the same callback, and does nothing when no
    // check runs.
    void StopVersionCheck() override { Answer(false, u""); }
    TVendorAddresses Addresses() override {
        TVendorAddresses a;
        a.HomePage = u"https://home.test/";
        a.Forum = u"https://home.test/forum";
        return a;
    }
    void OpenUrl(std::u16string_view Url) override { Opened.emplace_back(Url); }

    // The check's answer, delivered from a thread of its own as the real check does.
    void Answer(bool Downloaded, std::u16string Body) {
        // With no check running there is no pending callback to call, so a second answer is
        // dropped.
        if (!FRunning) return;
        // FRunning is cleared before the callback runs, and join makes Answer return only after
        // the callback has finished on the other thread.
        std::thread([this, Downloaded, Body = std::move(Body)] {
            FRunning = false;
            FDone(Downloaded, Body);
        }).join();
    }

    int Checks = 0;
    std::vector<std::u16string> Opened;

private:
    std::atomic<bool> FRunning{false};
    TDoneFn FDone;
};

class TFixedAbout final : public IAboutSource {
public:
    TAboutTexts AboutTexts() override {
        TAboutTexts t;
        t.Self = u"This is Kwensa version 1.6 running in a computer called TESTBOX.";
        t.WebsiteCaption = u"Official website:";
        t.WebsiteUrl = u"https://home.test/";
        t.ForumCaption = u"To provide feedback and bug reports:";
        t.ForumUrl = u"https://home.test/forum";
        t.CommandLineCaption = u"Supported command line parameters:";
        t.CommandLineInfo = u"/K /E /F /D<br>/AND";
        return t;
    }
};

// Builds a window over in-memory services with the recording network and the fixed About texts
// swapped in; Form is declared last, so it is destroyed before the services and host it uses, and
// Counts comes before Host, which is built from it.
class WindowWeb : public ::testing::Test {
protected:
    void SetUp() override {
        TUiServices s = Memory.Services();
        s.Web = &Web;
        s.About = &About;
        Form = std::make_unique<TMainForm>(s, Host);
        ASSERT_TRUE(Form->Create(true));
        Pump(50);
    }
    // Runs for a fixed time rather than until a condition; with no handles,
    // MsgWaitForMultipleObjects only waits up to 10 ms or until input arrives.
    void Pump(int Ms) {
        const auto end = ::GetTickCount64() + static_cast<unsigned>(Ms);
        while (::GetTickCount64() < end) {
            Form->ProcessMessages();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    // Sends the button down and up straight to the control at client point (3,3), without moving
    // the real mouse.
    static void Click(void* Handle) {
        HWND w = static_cast<HWND>(Handle);
        ::SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        ::SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    }
    // Asks the control to set its cursor as if the mouse were over its client area, then checks
    // whether the hand cursor is the one now set.
    static bool HandCursorOver(void* Handle) {
        ::SendMessageW(static_cast<HWND>(Handle), WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle),
                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return ::GetCursor() == ::LoadCursorW(nullptr, IDC_HAND);
    }
    TRecordingWeb Web;
    TFixedAbout About;
    TMemoryUiServices Memory;
    TMemoryStoredPathCounts Counts;
    TWin32SearchHost Host{Counts};
    std::unique_ptr<TMainForm> Form;
};

TEST_F(WindowWeb, FooterChecksOnceThenOpensTheWebsite) {
    EXPECT_EQ(Form->FooterText(), u"Kwensa Version 1.6 - Click here to check what is the latest version");
    EXPECT_TRUE(HandCursorOver(Form->FooterHandle()));

    // The first click starts exactly one check.
    Click(Form->FooterHandle());
    ASSERT_EQ(Web.Checks, 1);
    // A click while the check runs starts nothing and opens nothing.
    Click(Form->FooterHandle());
    EXPECT_EQ(Web.Checks, 1);
    EXPECT_TRUE(Web.Opened.empty());

    // A body holding a bracketed version, here 1.7, turns the footer into the latest-version line;
    // after that a click opens the home page from Addresses() instead of checking again.
    Web.Answer(true, u"version [1.7] available");
    Pump(30);
    EXPECT_EQ(Form->FooterText(), u"Version: 1.6 - Latest version is: 1.7");

    Click(Form->FooterHandle());
    EXPECT_EQ(Web.Checks, 1);
    ASSERT_EQ(Web.Opened.size(), 1u);
    EXPECT_EQ(Web.Opened[0], u"https://home.test/");
}

TEST_F(WindowWeb, AFailedCheckShowsTheErrorBoxAndKeepsTheOffer) {
    Click(Form->FooterHandle());
    std::atomic<bool> shown{false};
    // The error box blocks in its own message loop, so a second thread looks for a window of the
    // standard dialog class every 30 ms, for up to about 3 s, and presses OK on it.
    std::thread closer([&] {
        for (int i = 0; i < 100; ++i) {
            ::Sleep(30);
            if (HWND box = ::FindWindowW(L"#32770", nullptr)) {
                shown = true;
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
        }
    });
    // An answer without a bracketed version is no answer.
    Web.Answer(true, u"<html>Service unavailable</html>");
    // Pumping lets the window handle the answer and show the box; the join makes sure the watcher
    // has finished before shown is read.
    Pump(200);
    closer.join();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Form->FooterText(), u"Kwensa Version 1.6 - Click here to check what is the latest version");
}

TEST_F(WindowWeb, TheResetFooterIsClickableASearchSummaryIsNot) {
    // A search summary takes the footer: clicks do nothing until Reset brings the offer back.
    Form->SetSearchText(u"kwensa_no_such_name_anywhere");
    Form->SetSourcesText(u"C:\\windows\\system32\\drivers\\etc\\");
    Form->StartClick();
    // Waits up to 500 pumps of 10 ms, about 5 s, for the search to leave asSearching.
    for (int i = 0; i < 500 && Form->Session().AppState() == asSearching; ++i)
        Pump(10);
    ASSERT_NE(Form->Session().AppState(), asSearching);
    ASSERT_NE(Form->FooterText(), u"Kwensa Version 1.6 - Click here to check what is the latest version");
    EXPECT_FALSE(HandCursorOver(Form->FooterHandle()));
    Click(Form->FooterHandle());
    EXPECT_EQ(Web.Checks, 0);
    EXPECT_TRUE(Web.Opened.empty());

    // Reset restores the offer, and the same click that did nothing before now starts a check.
    Form->ResetClick();
    EXPECT_TRUE(HandCursorOver(Form->FooterHandle()));
    Click(Form->FooterHandle());
    EXPECT_EQ(Web.Checks, 1);
}

TEST_F(WindowWeb, AboutLinksOpenTheirAddresses) {
    Form->ShowPage(pgAbout);
    Pump(20);
    // Handle false is the website link and true the forum link, as the order of Opened shows.
    EXPECT_TRUE(HandCursorOver(Form->AboutLinkHandle(false)));
    Click(Form->AboutLinkHandle(false));
    Click(Form->AboutLinkHandle(true));
    ASSERT_EQ(Web.Opened.size(), 2u);
    EXPECT_EQ(Web.Opened[0], u"https://home.test/");
    EXPECT_EQ(Web.Opened[1], u"https://home.test/forum");
}

} // namespace
} // namespace kw::ui

#endif
