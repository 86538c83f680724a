// Saved searches in a running window: the name prompt with its suggestion and its bounds, saving
// after results, "Save search and Start", and loading with and without a start from the bottom
// bar. The prompt is the real dialog, answered by a timer that runs inside its modal loop.
#ifdef _WIN32

#include "WindowOverFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace kw::ui {
namespace {

// What the prompt showed each time, and the answers to give it in turn (nothing: Cancel).
struct TPromptScript {
    // Answers[n] answers the n-th prompt. A missing or empty answer presses Cancel.
    std::vector<std::wstring> Answers;
    // Suggested holds what the name box contained each time the prompt appeared.
    std::vector<std::wstring> Suggested;
};
// The timer callback takes no user pointer, so the script is reached through this global. It is
// set only between SetUp and TearDown.
TPromptScript* GScript = nullptr;

// The prompt is found by the standard dialog class and its title, and control 101 is its name box.
// The callback returns at once until the dialog is visible.
void CALLBACK AnswerPrompt(HWND, UINT, UINT_PTR, DWORD) {
    HWND dlg = ::FindWindowW(L"#32770", L"Saved searches");
    if (!dlg || !GScript || !::IsWindowVisible(dlg)) return;
    wchar_t text[256] = {};
    ::GetDlgItemTextW(dlg, 101, text, 256);
    GScript->Suggested.push_back(text);
    // The turn is the number of prompts seen so far minus one, so it counts from 0.
    const std::size_t turn = GScript->Suggested.size() - 1;
    if (turn < GScript->Answers.size() && !GScript->Answers[turn].empty()) {
        ::SetDlgItemTextW(dlg, 101, GScript->Answers[turn].c_str());
        ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
    } else {
        ::SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    }
}

class SavedSearches : public TWindowOverFiles {
protected:
    SavedSearches() : TWindowOverFiles("kw_ui_saved_") {}
    void SetUp() override {
        TWindowOverFiles::SetUp();
        std::filesystem::create_directories(Dir / "tree");
        std::ofstream(Dir / "tree" / "kwsaved_alpha.txt") << "x";
        GScript = &Script;
        // A timer with no window is delivered by whatever message loop is running on this thread.
        // That includes the modal loop of the prompt, which lets the callback answer it every 100
        // ms.
        FTimer = ::SetTimer(nullptr, 0, 100, AnswerPrompt);
    }
    void TearDown() override {
        ::KillTimer(nullptr, FTimer);
        GScript = nullptr;
        TWindowOverFiles::TearDown();
    }
    void Search(const std::u16string& Terms) {
        Form->ShowPage(pgSearch);
        Form->SetSearchText(Terms);
        // The source folder is given with a trailing backslash.
        Form->SetSourcesText(Text(Dir / "tree") + u"\\");
        Form->UI_Responsive();
        Form->StartClick();
        WaitForSearch();
    }
    void WaitForSearch() {
        // The wait gives up after 20 seconds. One more pump afterwards handles messages posted as
        // the search ended.
        const DWORD until = ::GetTickCount() + 20000;
        while (Form->Session().AppState() == asSearching && ::GetTickCount() < until)
            Form->ProcessMessages();
        Form->ProcessMessages();
    }
    TPromptScript Script;

private:
    UINT_PTR FTimer = 0;
};

TEST_F(SavedSearches, SavingAfterResultsAsksWithTheFirstLineAndLoadingBringsItBack) {
    Open();
    EXPECT_FALSE(Shown("Kwensa.button-save-search")) << "no results yet";
    // The search text has two lines, and the suggested name is the first one, "kwsaved_alpha".
    Search(u"kwsaved_alpha\r\nsecond");
    ASSERT_EQ(Form->Session().AppState(), asResults);
    ASSERT_EQ(Form->ResultCount(), 1);
    ASSERT_TRUE(Shown("Kwensa.button-save-search"));

    // Three characters are too few: asked again, with the first suggestion again.
    Script.Answers = {L"abc", L"Kw saved one"};
    Click("Kwensa.button-save-search");
    // The same suggestion appears on both prompts. The second answer is accepted, the list opens
    // on the saved page and the settings file records one saved search.
    EXPECT_EQ(Script.Suggested, (std::vector<std::wstring>{L"kwsaved_alpha", L"kwsaved_alpha"}));
    EXPECT_EQ(Form->ActivePage(), pgSaved);
    EXPECT_NE(SettingsFile().find("SavedSearch_Count=1"), std::string::npos);
    ASSERT_TRUE(Shown("Kwensa.button-load"));
    EXPECT_TRUE(Shown("Kwensa.button-load-and-start"));
    EXPECT_FALSE(Shown("Kwensa.button-save-search")) << "the list is in view";

    // The search text is changed first, so the load has something visible to restore.
    Form->SetSearchText(u"something else");
    Click("Kwensa.button-load");
    EXPECT_EQ(Form->ActivePage(), pgSearch);
    ASSERT_FALSE(FormNow().memSearch.empty());
    EXPECT_EQ(FormNow().memSearch.front(), u"kwsaved_alpha");
    EXPECT_EQ(Form->Session().AppState(), asResults) << "Load alone starts nothing";

    Form->ShowPage(pgSaved);
    Form->ProcessMessages();
    Form->SetSearchText(u"something else");
    // Load and start restores the first line, and the search it starts finds the one file again.
    Click("Kwensa.button-load-and-start");
    WaitForSearch();
    EXPECT_EQ(Form->Session().Form.memSearch.front(), u"kwsaved_alpha");
    EXPECT_EQ(Form->ResultCount(), 1) << "the loaded search ran";
}

TEST_F(SavedSearches, SaveAndStartSavesThenStartsAndACancelDoesNeither) {
    Open();
    Form->SetSearchText(u"kwsaved_alpha");
    Form->SetSourcesText(Text(Dir / "tree") + u"\\");
    Form->UI_Responsive();
    ASSERT_TRUE(Shown("Kwensa.button-save-and-start"));

    // An empty answer cancels the first prompt: no start, and no saved-search count written to the
    // settings.
    Script.Answers = {L""};
    Click("Kwensa.button-save-and-start");
    EXPECT_EQ(Script.Suggested.size(), 1u);
    EXPECT_EQ(Form->Session().AppState(), asPreSearch) << "cancelled: no start";
    EXPECT_EQ(SettingsFile().find("SavedSearch_Count"), std::string::npos);

    Script.Suggested.clear();
    // With a valid name the search is saved first and then run, which gives the one result.
    Script.Answers = {L"Kw alpha files"};
    Click("Kwensa.button-save-and-start");
    WaitForSearch();
    EXPECT_NE(SettingsFile().find("SavedSearch_Count=1"), std::string::npos);
    EXPECT_EQ(Form->ResultCount(), 1);
}

} // namespace
} // namespace kw::ui

#endif
