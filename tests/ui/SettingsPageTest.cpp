// The Settings page and the options that follow one another, driven by clicks on their controls:
// the frame and double-click options, saving and restoring the settings with the buttons that
// show only for a change, the path boxes that follow the kinds, the modified click that keeps one
// box alone, the custom text size and the stored result filters; what they change in the running
// window, and what outlives a restart through the settings file.
#ifdef _WIN32

#include "WindowOverFiles.h"
#include "ui/ResultsPage.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kw::ui {
namespace {

class SettingsPage : public TWindowOverFiles {
protected:
    SettingsPage() : TWindowOverFiles("kw_ui_settings_") {}
    void Opened() override { Form->ShowPage(pgSettings); }
    int Height(std::string_view Key) {
        RECT r{};
        ::GetWindowRect(static_cast<HWND>(Form->ControlHandle(Key)), &r);
        return r.bottom - r.top;
    }
    static bool HasRegistryLine(const std::vector<std::u16string>& Lines) {
        for (const auto& l : Lines)
            if (l.rfind(u"HKEY_", 0) == 0) return true;
        return false;
    }
    // Values written while no window is open, for the next one to read.
    void Store(std::string_view Name, std::u16string_view Value) { Services->Save(Name, Value); }
    HWND Wnd() const { return static_cast<HWND>(Form->Handle()); }
    // Height of the system frame and caption above the client area (0 for our own frame).
    int FrameTop() const {
        RECT wr;
        ::GetWindowRect(Wnd(), &wr);
        POINT origin{0, 0};
        ::ClientToScreen(Wnd(), &origin);
        return origin.y - wr.top;
    }
};

TEST_F(SettingsPage, TheFrameOptionSwapsTheFrameAtOnceBothWaysAndIsKept) {
    Open();
    ASSERT_FALSE(Form->StandardFrame());
    EXPECT_EQ(FrameTop(), 0);
    EXPECT_FALSE(::GetWindowLongPtrW(Wnd(), GWL_STYLE) & WS_CAPTION);
    RECT before;
    ::GetWindowRect(Wnd(), &before);

    Click("Kwensa.options-standard-window");
    EXPECT_TRUE(Form->StandardFrame());
    EXPECT_EQ(::GetWindowLongPtrW(Wnd(), GWL_STYLE) & WS_CAPTION, WS_CAPTION);
    EXPECT_GT(FrameTop(), 0) << "the system caption sits above the client area";
    RECT after;
    ::GetWindowRect(Wnd(), &after);
    EXPECT_TRUE(::EqualRect(&before, &after)) << "the window keeps its place and size";
    // The page still works in the new client area: the option is still there to be clicked back.
    EXPECT_TRUE(Form->PageVisible(pgSettings));

    CloseAndReopen();
    EXPECT_TRUE(Form->StandardFrame());
    EXPECT_GT(FrameTop(), 0);
    EXPECT_NE(SettingsFile().find("NormalFrame=1"), std::string::npos);

    Click("Kwensa.options-standard-window");
    EXPECT_FALSE(Form->StandardFrame());
    EXPECT_EQ(FrameTop(), 0);
    EXPECT_FALSE(::GetWindowLongPtrW(Wnd(), GWL_STYLE) & WS_CAPTION);
    CloseAndReopen();
    EXPECT_FALSE(Form->StandardFrame());
    EXPECT_NE(SettingsFile().find("NormalFrame=0"), std::string::npos);
}

TEST_F(SettingsPage, TheDoubleClickChoiceIsOneOfThreeAndIsKept) {
    Open();
    EXPECT_EQ(Form->DoubleClickMode(), dcOpenFile);
    // A restart keeps a choice other than the default; the others are checked live.
    Click("Kwensa.options-dbl-copy");
    EXPECT_EQ(Form->DoubleClickMode(), dcCopy);
    CloseAndReopen();
    EXPECT_EQ(Form->DoubleClickMode(), dcCopy);
    EXPECT_NE(SettingsFile().find("DblClickMode=3"), std::string::npos);
    const std::pair<const char*, TDblClickChoice> cases[] = {
        {"Kwensa.options-dbl-open-path", dcOpenPath},
        {"Kwensa.options-dbl-open-file", dcOpenFile},
        {"Kwensa.options-dbl-copy", dcCopy},
    };
    for (const auto& [key, mode] : cases) {
        Click(key);
        EXPECT_EQ(Form->DoubleClickMode(), mode) << key;
    }
}

TEST_F(SettingsPage, SaveAndRestoreShowOnlyForAChangeAndDoWhatTheySay) {
    Open();
    EXPECT_FALSE(Shown("Kwensa.button-save-settings")) << "a fresh file holds the defaults";
    EXPECT_FALSE(Shown("Kwensa.button-restore-default-settings"));

    Click("Kwensa.options-hide-counts");
    ASSERT_TRUE(Shown("Kwensa.button-save-settings"));
    EXPECT_TRUE(Shown("Kwensa.button-restore-default-settings"));
    Click("Kwensa.button-save-settings");
    EXPECT_NE(SettingsFile().find("HideCounts=1"), std::string::npos);
    EXPECT_EQ(Form->ActivePage(), pgSearch) << "saving leaves the Settings page";

    Form->ShowPage(pgSettings);
    Form->ProcessMessages();
    ASSERT_TRUE(Shown("Kwensa.button-restore-default-settings"));
    Click("Kwensa.button-restore-default-settings");
    EXPECT_NE(SettingsFile().find("HideCounts=0"), std::string::npos);
    EXPECT_FALSE(Shown("Kwensa.button-save-settings")) << "nothing differs any more";
    EXPECT_FALSE(Shown("Kwensa.button-restore-default-settings"));

    // A limit typed differently from its default counts as a change too.
    Form->ShowPage(pgSearch);
    Click("Kwensa.search-files");
    Form->ShowPage(pgSettings);
    Form->ProcessMessages();
    EXPECT_TRUE(Shown("Kwensa.button-save-settings")) << "the kinds count among the settings";
}

TEST_F(SettingsPage, UntouchedPathBoxesFollowTheKindsAndTheRestoreButtonsShowWhenTheyDiffer) {
    Open();
    Form->ShowPage(pgSearch);
    Form->ProcessMessages();
    ASSERT_TRUE(HasRegistryLine(FormNow().memSources));
    EXPECT_FALSE(Shown("Kwensa.button-restore-search-paths")) << "the paths are the defaults";

    Click("Kwensa.search-keys");
    Click("Kwensa.search-entries");
    TSearchForm f = FormNow();
    EXPECT_FALSE(f.memSources.empty());
    EXPECT_FALSE(HasRegistryLine(f.memSources)) << "files alone: the drives only";
    EXPECT_FALSE(HasRegistryLine(f.memExclude));

    Click("Kwensa.caption-search-for");
    f = FormNow();
    EXPECT_TRUE(f.chkFiles && f.chkFolders && f.chkKeys && f.chkEntries) << "a click on the caption";
    EXPECT_TRUE(HasRegistryLine(f.memSources));

    // A box the user edited stays as it is, and the button offers the defaults back.
    Form->SetSourcesText(u"Z:\\kw-own\\");
    Form->UI_Responsive();
    ASSERT_TRUE(Shown("Kwensa.button-restore-search-paths"));
    Click("Kwensa.search-keys");
    Click("Kwensa.search-entries");
    EXPECT_EQ(FormNow().memSources, std::vector<std::u16string>{u"Z:\\kw-own\\"});
    Click("Kwensa.button-restore-search-paths");
    f = FormNow();
    EXPECT_FALSE(f.memSources.empty());
    EXPECT_FALSE(HasRegistryLine(f.memSources)) << "the defaults of the kinds now checked";
    EXPECT_FALSE(Shown("Kwensa.button-restore-search-paths"));
}

TEST_F(SettingsPage, AModifiedClickKeepsThatBoxAloneChecked) {
    Open();
    Form->ShowPage(pgSearch);
    Form->ProcessMessages();
    struct {
        const char* Key;
        WPARAM Modifiers;
        bool Folders, Files, Keys, Entries;
    } cases[] = {
        {"Kwensa.search-keys", MK_SHIFT, false, false, true, false},
        {"Kwensa.search-folders", MK_CONTROL, true, false, false, false},
        // Without a modifier a click toggles its box alone.
        {"Kwensa.search-files", 0, true, true, false, false},
    };
    for (const auto& c : cases) {
        Click(c.Key, c.Modifiers);
        const TSearchForm f = FormNow();
        EXPECT_EQ(f.chkFolders, c.Folders) << c.Key;
        EXPECT_EQ(f.chkFiles, c.Files) << c.Key;
        EXPECT_EQ(f.chkKeys, c.Keys) << c.Key;
        EXPECT_EQ(f.chkEntries, c.Entries) << c.Key;
    }

    // The registry entry types among themselves.
    Click("Kwensa.caption-search-for");
    Click("Kwensa.entries-type");
    Click("REG_DWORD", MK_SHIFT);
    const TSearchForm f = FormNow();
    EXPECT_TRUE(f.chkEntryTypeRegDwr);
    EXPECT_FALSE(f.chkEntryTypeRegStr || f.chkEntryTypeRegSez || f.chkEntryTypeRegSmz ||
                 f.chkEntryTypeRegBin || f.chkEntryTypeRegQwr || f.chkEntryTypeRegLnk ||
                 f.chkEntryTypeRegNon);
    EXPECT_TRUE(f.chkFolders && f.chkFiles && f.chkKeys && f.chkEntries) << "the kinds stay";
}

TEST_F(SettingsPage, TheCustomFontSizeSizesTheWindowsText) {
    Open();
    // A heading is as tall as its text.
    const int standard = Height("Kwensa.caption-general");
    Form->Close();
    Store("CustomFontSize", u"1");
    Store("CustomFontSizeEx", u"14");
    Open();
    const int large = Height("Kwensa.caption-general");
    EXPECT_GT(large, standard * 5 / 4) << "14 points against 9";
    Click("Kwensa.options-custom-font-size");
    EXPECT_EQ(Height("Kwensa.caption-general"), standard) << "off again: the standard size at once";
}

TEST_F(SettingsPage, TheStoredResultFiltersComeBackOnlyWhenKept) {
    const struct {
        const char16_t* SaveFilters;
        const char16_t* Expected;
    } cases[] = {{u"1", u"kw-kept"}, {u"0", u""}};
    for (const auto& c : cases) {
        Open();
        Form->Close();
        Store("SaveFilters", c.SaveFilters);
        Store("SearchPos", u"kw-kept");
        Open();
        EXPECT_EQ(Form->ResultsPage().FilterIncludeText(), c.Expected);
    }
}

} // namespace
} // namespace kw::ui

#endif
