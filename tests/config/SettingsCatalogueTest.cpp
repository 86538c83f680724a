// The settings catalogue over the search form: defaults of a fresh file, save and load round trips,
// the option that gates the search settings, path defaults and the kind-following rule, restoring
// defaults and the settings-changed test.
#include "config/SettingsCatalogue.h"
#include "config/SettingsText.h"
#include "config/StoredPathCounts.h"
#include "core/ContentKinds.h"

#include "ConfigTestSupport.h"

namespace kw {
namespace {

using test::U8;

// The CRLF-joined text of the paths the fixture's default source returns, used to build the
// expected box contents.
const std::u16string IncFS = u"C:\\\r\nD:\\";
const std::u16string ExcFS = u"C:\\$Recycle.Bin\\\r\nD:\\Sandbox\\";

// Unlike the saved-search fixture, nothing starts in the constructor. A test can write the
// settings file first, or choose the work-area height and the executable path.
class Catalogue : public ::testing::Test {
protected:
    // The folder of Exe is the text before its last backslash: "USB\\Portable\\kwensa.exe" gives
    // "USB\\Portable". Form and Window are reset, so a second Start behaves like a new run of the
    // program.
    void Start(int WorkAreaHeight = 1080, const std::string& Exe = "Programs\\kwensa.exe") {
        Root.MakeFolder("temp");
        Root.MakeFolder(Exe.substr(0, Exe.rfind('\\')));
        File = std::make_unique<TSettingsFile>(Fs, &Sink, [] { return false; });
        File->Init_AppDirs({Root.Win() + Utf8ToUtf16(Exe), Root.Win() + u"temp", Root.Win() + u"nosuite\\"});
        File->Init_AppMode();
        Form = TSearchForm{};
        Window = TWindowSettings{};
        Cat = std::make_unique<TSettingsCatalogue>(
            *File, Form, Window,
            TDefaultPathSource{
                [] {
                    return std::vector<std::u16string>{u"C:\\", u"D:\\"};
                },
                [] {
                    return std::vector<std::u16string>{u"C:\\$Recycle.Bin\\", u"D:\\Sandbox\\"};
                }},
            WorkAreaHeight);
    }
    std::string FileText() { return Root.Read("Programs\\Kwensa.dat"); }
    // The "\r\n" before the key and the "=" after it limit matches to whole names at the start of
    // a line, so "SaveSearch" does not match "SaveSearchEx=".
    bool FileHas(const std::string& Key) { return FileText().find("\r\n" + Key + "=") != std::string::npos; }

    test::TTempFolder Root;
    test::TFaultyFileSystem Fs;
    test::TRecordingSink Sink;
    std::unique_ptr<TSettingsFile> File;
    TSearchForm Form;
    TWindowSettings Window;
    std::unique_ptr<TSettingsCatalogue> Cat;
};

// No settings file exists, so every value comes from the defaults.
TEST_F(Catalogue, FreshFileGivesTheDefaults) {
    Start();
    Cat->Settings_Load(true);
    EXPECT_EQ(DescribeForm(Form), [&] {
        TSearchForm f;
        // The path boxes hold the drive defaults from the path source followed by the registry
        // defaults.
        f.memSources = SplitLines(IncFS + u"\r\n" + DefaultIncludesREG);
        f.memExclude = SplitLines(ExcFS + u"\r\n" + DefaultExcludesREG);
        return DescribeForm(f);
    }());
    EXPECT_TRUE(Form.chkHideBadRegHits);
    EXPECT_FALSE(Window.chkHideTips);
    EXPECT_EQ(Window.DblClickMode, dcOpenFile);
    EXPECT_TRUE(Window.FLoadData); // installed copies restore by default
    EXPECT_FALSE(Cat->SettingsChanged());
    EXPECT_FALSE(Root.Exists("Programs\\Kwensa.dat")); // loading writes nothing
}

// A 768-pixel work area turns tips off by default. This counts as a default, so SettingsChanged
// stays false right after the load.
TEST_F(Catalogue, SmallScreenHidesTipsAndRestoringDefaultsUnhidesThem) {
    Start(768);
    Cat->Settings_Load(true);
    EXPECT_TRUE(Window.chkHideTips);
    EXPECT_FALSE(Cat->SettingsChanged());
    // Restoring the defaults works from the 1080-style default, unhides the tips and writes
    // HideTips to the file.
    Cat->RestoreDefaultSettings();
    EXPECT_FALSE(Window.chkHideTips);
    EXPECT_TRUE(Cat->SettingsChanged()); // so the save and restore buttons stay
    EXPECT_EQ(FileHas("HideTips"), true);
}

// Each stored value is brought into range when it is shown: 10000 results becomes 4999, " 60 " is
// trimmed to 60, "abc" per file falls back to 9, and font size 40 becomes 14. SearchPos fills the
// filter box because SaveFilters=1.
TEST_F(Catalogue, StoredValuesAreShownWithTheirLimits) {
    Root.Write("Programs\\Kwensa.dat", "[Settings]\r\ntimeout_results=10000\r\ntimeout_seconds= 60 \r\n"
                                       "timeout_perfile=abc\r\nCustomFontSizeEx=40\r\nDblClickMode=7\r\n"
                                       "SaveFilters=1\r\nSearchPos=report\r\n");
    Start();
    // Set before the load so the check can show that the unknown stored value 7 leaves this choice
    // alone.
    Window.DblClickMode = dcCopy;
    Cat->Settings_Load(true);
    EXPECT_EQ(U8(Form.edtMaxResults), "4999");
    EXPECT_EQ(U8(Form.edtMaxSeconds), "60");
    EXPECT_EQ(U8(Form.edtMaxTimePerFile), "9");
    EXPECT_EQ(Window.trackFontSize, 14);
    EXPECT_EQ(Window.DblClickMode, dcCopy); // an unknown value leaves the choice alone
    EXPECT_EQ(U8(Window.edtFilterInclude), "report");
}

// Each case changes a single watched option. Restoring the copies must clear the change again, so
// the test is a comparison with the loaded state and not a flag that stays set.
TEST_F(Catalogue, SettingsChangedByAnyWatchedOption) {
    Start();
    Cat->Settings_Load(true);
    const struct {
        const char* Label;
        std::function<void()> Change;
    } cases[] = {
        {"files kind", [&] { Form.chkFiles = false; }},
        {"AND logic", [&] { Form.rdLogicOr = false; }},
        {"time limit", [&] { Form.edtMaxSeconds = u"121"; }},
        {"size limit spelling", [&] { Form.edtMaxSizeDoc = u"30MB"; }},
        {"dark mode", [&] { Window.DarkMode = dmNever; }},
        {"language", [&] { Window.lbTranslationsIndex = 3; }},
        {"hide write protected", [&] { Form.chkHideBadRegHits = false; }},
        {"save search settings", [&] { Window.chkSaveSearchEx = true; }},
    };
    for (const auto& c : cases) {
        const TSearchForm f = Form;
        const TWindowSettings w = Window;
        c.Change();
        EXPECT_TRUE(Cat->SettingsChanged()) << c.Label;
        Form = f;
        Window = w;
        EXPECT_FALSE(Cat->SettingsChanged()) << c.Label;
    }
}

TEST_F(Catalogue, SaveAndLoadRoundTripTheWholeForm) {
    Start();
    Cat->Settings_Load(true);
    // Without these three options the search text, ignore list and search settings would not be
    // written.
    Window.chkSaveSearch = Window.chkSaveSearchEx = Window.chkSaveIgnore = true;
    Form.memSearch = {u"r\u00e9sum\u00e9", u"*.log", u"/\\d+ = x/"};
    Form.memIgnore = {u"tmp"};
    Form.memSources = {u"C:\\Users\\Z\u00fcrich\\", u"HKEY_CURRENT_USER\\Software\\"};
    Form.memExclude = {u"C:\\Users\\Z\u00fcrich\\cache\\"};
    Form.chkKeys = false;
    Form.rdLogicOr = false;
    Form.chkProximity = true;
    // Stored trimmed, so after the reload the box reads "5"; the expected form below is adjusted
    // to match.
    Form.edtProximity = u" 5 ";
    Form.chkFileSearchBySize = true;
    Form.rdFileSearchBySize = scLarger;
    Form.edtFileSize = u"10 MB";
    Form.chkFileExt = true;
    Form.edtFileExt = u"txt, log";
    Form.chkSearchByContent = true;
    Form.chkContentPdf = Form.chkContentTxt = true;
    Form.edtTextFileExts = u"txt, md";
    Form.chkEntryType = true;
    Form.chkEntryTypeRegBin = false;
    Form.chkLemmatize = true;
    Form.chkMetaData = true;
    Form.edtMaxResults = u"250";
    Window.DarkMode = dmAlways;
    Window.Bounds = {10, 20, 800, 600};
    Window.Translation = u"Deutsch";
    // The write counter of the faulty file system counts calls, so the difference shows how many
    // writes one save made.
    const int writes = Fs.Writes;
    EXPECT_TRUE(Cat->Settings_Save(true, false));
    EXPECT_EQ(Fs.Writes - writes, 1); // one rewrite for the whole catalogue
    TSearchForm expected = Form;
    expected.edtProximity = u"5";

    Start();
    Cat->Settings_Load(true);
    EXPECT_EQ(DescribeForm(Form), DescribeForm(expected));
    EXPECT_TRUE(Window.chkSaveSearchEx);
    // Starts as true so the check can show that the load sets it to false.
    bool maximized = true;
    std::optional<TWindowBounds> bounds;
    Cat->LoadWindowPlacement(maximized, bounds);
    EXPECT_FALSE(maximized);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(bounds->Width, 800);
    Cat->LoadColourAndLanguage();
    EXPECT_EQ(Window.DarkMode, dmAlways);
    EXPECT_EQ(U8(Window.Translation), "Deutsch");
}

// What a save writes is what earlier versions wrote and later ones read: the same keys, values and
// order, with every option on and with the boxes that gate others off.
TEST_F(Catalogue, SavedFileKeepsItsKeysValuesAndOrder) {
    // Each case fills the form after a fresh load and gives the exact file bytes the save must
    // produce.
    struct {
        const char* Label;
        std::function<void(TSearchForm&)> Fill;
        const char* Want;
    } cases[] = {
        {"everything on",
         [](TSearchForm& F) {
             F.memSearch = {u"a", u"b "};
             F.memIgnore = {u"tmp"};
             F.memSources = {u"C:\\X\\"};
             F.memExclude = {u"C:\\X\\old\\"};
             F.chkFolders = false;
             F.rdLogicOr = false;
             F.chkProximity = true;
             F.edtProximity = u" 5 ";
             F.chkFileSearchBySize = true;
             F.rdFileSearchBySize = scEqual;
             F.edtFileSize = u"1 KB";
             F.chkFileExt = true;
             F.edtFileExt = u"txt";
             F.chkSearchByContent = F.chkContentZip = F.chkContentEpub = F.chkContentTxt = true;
             F.edtTextFileExts = u"md";
             F.chkEntryType = true;
             F.chkEntryTypeRegDwr = false;
             F.chkIgnoreAccents = F.chkMetaData = true;
             // Leading space is trimmed, which gives Search_MaxDepth=7. Likewise " 5 " becomes
             // Search_Proximity_Txt=5.
             F.edtSourceDepth = u" 7";
             F.edtMaxResults = u"250";
             F.chkHideBadRegHits = false;
         },
         "\xEF\xBB\xBF[Settings]\r\n"
         "SaveSettings=1\r\n"
         "HideBadReg=0\r\n"
         "SaveWinPos=0\r\n"
         "HideTips=0\r\n"
         "HideCounts=0\r\n"
         "SaveSearch=1\r\n"
         "SaveSearchEx=1\r\n"
         "SaveIgnore=1\r\n"
         "BigSearch=0\r\n"
         "CustomFontSize=0\r\n"
         "CustomFontSizeEx=9\r\n"
         "NormalFrame=0\r\n"
         "SaveSearch_Data=YQ0KYg==\r\n"
         "SaveIgnore_Data=dG1w\r\n"
         "Search_Dirs=0\r\n"
         "Search_Files=1\r\n"
         "Search_Keys=1\r\n"
         "Search_Entries=1\r\n"
         "LogicModeOR=0\r\n"
         "Search_BySize_Txt=1 KB\r\n"
         "Search_BySize=3\r\n"
         "Search_Proximity=1\r\n"
         "Search_Proximity_Txt=5\r\n"
         "Search_MaxDepth=7\r\n"
         "Search_NaturalChars=0\r\n"
         "Search_NaturalAccents=1\r\n"
         "Search_NaturalDerived=0\r\n"
         "Search_ByExt=1\r\n"
         "Search_ByExt_Txt=txt\r\n"
         "SearchEx_EntryName=1\r\n"
         "SearchEx_EntryValue=1\r\n"
         "SearchEx_EntryTypeEx=1\r\n"
         "SearchEx_EntryTypeBin=1\r\n"
         "SearchEx_EntryTypeDwr=0\r\n"
         "SearchEx_EntryTypeQwr=1\r\n"
         "SearchEx_EntryTypeSez=1\r\n"
         "SearchEx_EntryTypeSmz=1\r\n"
         "SearchEx_EntryTypeStr=1\r\n"
         "SearchEx_EntryTypeLnk=1\r\n"
         "SearchEx_EntryTypeNon=1\r\n"
         "SearchEx_FilesByName=1\r\n"
         "Search_MetaData=1\r\n"
         "SearchEx_In=1\r\n"
         "SearchEx_Zip=1\r\n"
         "SearchEx_Rar=0\r\n"
         "SearchEx_Doc=0\r\n"
         "SearchEx_Odt=0\r\n"
         "SearchEx_Pdf=0\r\n"
         "SearchEx_Txt=1\r\n"
         "SearchEx_Epub=1\r\n"
         "SearchEx_TxtExts=md\r\n"
         "SearchEx_7z=0\r\n"
         "SearchEx_Mail=0\r\n"
         "timeout_seconds=120\r\n"
         "timeout_results=250\r\n"
         "timeout_perfile=9\r\n"
         "timeout_maxdoc=30 MB\r\n"
         "timeout_maxzip=600 MB\r\n"
         "SearchSource_Saved=1\r\n"
         "SearchSource_Data=QzpcWFw=\r\n"
         "SearchExclude_Saved=1\r\n"
         "SearchExclude_Data=QzpcWFxvbGRc\r\n"
         "DarkMode=1\r\n"
         "DblClickMode=2\r\n"},
        {"gates off",
         [](TSearchForm& F) {
             // With the gates off, the typed values are dropped from the file. There is no
             // Search_BySize_Txt or Search_Proximity_Txt line, the only entry-type line is
             // SearchEx_EntryTypeEx=0, and no SearchEx_* content-kind lines appear.
             // Search_ByExt_Txt is still written.
             F.edtProximity = u"9";
             F.edtFileSize = u"1 KB";
             F.edtFileExt = u"txt";
             F.chkContentZip = F.chkContentTxt = true;
             F.edtTextFileExts = u"md";
             F.chkEntryTypeRegDwr = false;
         },
         "\xEF\xBB\xBF[Settings]\r\n"
         "SaveSettings=1\r\n"
         "HideBadReg=1\r\n"
         "SaveWinPos=0\r\n"
         "HideTips=0\r\n"
         "HideCounts=0\r\n"
         "SaveSearch=1\r\n"
         "SaveSearchEx=1\r\n"
         "SaveIgnore=1\r\n"
         "BigSearch=0\r\n"
         "CustomFontSize=0\r\n"
         "CustomFontSizeEx=9\r\n"
         "NormalFrame=0\r\n"
         "SaveSearch_Data=\r\n"
         "SaveIgnore_Data=\r\n"
         "Search_Dirs=1\r\n"
         "Search_Files=1\r\n"
         "Search_Keys=1\r\n"
         "Search_Entries=1\r\n"
         "LogicModeOR=1\r\n"
         "Search_BySize=0\r\n"
         "Search_Proximity=0\r\n"
         "Search_MaxDepth=99\r\n"
         "Search_NaturalChars=0\r\n"
         "Search_NaturalAccents=0\r\n"
         "Search_NaturalDerived=0\r\n"
         "Search_ByExt=0\r\n"
         "Search_ByExt_Txt=txt\r\n"
         "SearchEx_EntryName=1\r\n"
         "SearchEx_EntryValue=1\r\n"
         "SearchEx_EntryTypeEx=0\r\n"
         "SearchEx_FilesByName=1\r\n"
         "Search_MetaData=0\r\n"
         "SearchEx_In=0\r\n"
         "timeout_seconds=120\r\n"
         "timeout_results=999\r\n"
         "timeout_perfile=9\r\n"
         "timeout_maxdoc=30 MB\r\n"
         "timeout_maxzip=600 MB\r\n"
         "SearchSource_Saved=1\r\n"
         "SearchSource_Data="
         "QzpcDQpEOlwNCkhLRVlfQ0xBU1NFU19ST09UXA0KSEtFWV9MT0NBTF9NQUNISU5FXA0KSEtFWV9DVVJSRU5UX1VTRVJc\r\n"
         "SearchExclude_Saved=1\r\n"
         "SearchExclude_Data="
         "QzpcJFJlY3ljbGUuQmluXA0KRDpcU2FuZGJveFwNCkhLRVlfTE9DQUxfTUFDSElORVxTb2Z0d2FyZVxDbGFzc2VzXA0KSEtFWV9"
         "MT0NBTF9NQUNISU5FXFNvZnR3YXJlXFdvdzY0MzJOb2RlXENsYXNzZXNcDQpIS0VZX0NVUlJFTlRfVVNFUlxTb2Z0d2FyZVxDbG"
         "Fzc2VzXA0KSEtFWV9DVVJSRU5UX1VTRVJcU29mdHdhcmVcV293NjQzMk5vZGVcQ2xhc3Nlc1w=\r\n"
         "DarkMode=1\r\n"
         "DblClickMode=2\r\n"},
    };
    for (const auto& c : cases) {
        // Removing the file lets each case start from no file, so the whole text can be compared.
        std::filesystem::remove(Root.Native("Programs\\Kwensa.dat"));
        Start();
        Cat->Settings_Load(true);
        Window.chkSaveSearch = Window.chkSaveSearchEx = Window.chkSaveIgnore = true;
        c.Fill(Form);
        ASSERT_TRUE(Cat->Settings_Save(true, false));
        EXPECT_EQ(FileText(), c.Want) << c.Label;
    }
}

// SaveSettings=1 is stored, but "Save the last used search settings" is off by default. The search
// keys in the file are therefore neither read nor written.
TEST_F(Catalogue, SearchSettingsOptionGatesTableCBothWays) {
    Root.Write("Programs\\Kwensa.dat", "[Settings]\r\nSaveSettings=1\r\nSearch_Files=0\r\nLogicModeOR=0\r\n");
    Start();
    Cat->Settings_Load(true);
    EXPECT_TRUE(Form.chkFiles); // ignored while "Save the last used search settings" is off
    EXPECT_TRUE(Form.rdLogicOr);
    Form.chkFolders = false;
    // Search_Dirs is not written for the changed box, and the existing Search_Files=0 line is left
    // untouched.
    Cat->Settings_Save(true, false);
    EXPECT_FALSE(FileHas("Search_Dirs"));
    EXPECT_NE(FileText().find("Search_Files=0"), std::string::npos); // left as it was
}

// Turning off one entry type and turning on another is stored under separate keys and restored on
// the next run.
TEST_F(Catalogue, EntryTypeBoxesHaveKeysOfTheirOwn) {
    Start();
    Cat->Settings_Load(true);
    Window.chkSaveSearchEx = true;
    Form.chkEntryType = true;
    Form.chkEntryTypeRegBin = false;
    Form.chkEntryTypeRegStr = true;
    Cat->Settings_Save(true, false);
    EXPECT_NE(FileText().find("SearchEx_EntryTypeBin=0"), std::string::npos);
    EXPECT_NE(FileText().find("SearchEx_EntryTypeStr=1"), std::string::npos);
    Start();
    Cat->Settings_Load(true);
    EXPECT_FALSE(Form.chkEntryTypeRegBin);
    EXPECT_TRUE(Form.chkEntryTypeRegStr);
}

TEST_F(Catalogue, PortableCopySavesOnlyWhenForcedOrAllowed) {
    // The executable lies outside the Programs folder used elsewhere, and FLoadData comes out
    // false for it.
    Start(1080, "USB\\Portable\\kwensa.exe");
    Cat->Settings_Load(true);
    EXPECT_FALSE(Window.FLoadData);
    // Settings_Save(false, true) refuses to save, and no file appears in the temp folder.
    // Settings_Save(true, false) saves anyway.
    EXPECT_FALSE(Cat->Settings_Save(false, true)); // closing the window
    EXPECT_FALSE(Root.Exists("temp\\Kwensa\\Kwensa.dat"));
    EXPECT_TRUE(Cat->Settings_Save(true, false)); // a search start
    EXPECT_TRUE(Cat->Settings_Save(false, true)); // from then on closing saves as well
    // The log starts with a result of 0, which matches the refused save at the window's close.
    EXPECT_EQ(U8(File->FMainLog.front()), "Settings_Save: 0");
}

TEST_F(Catalogue, SaveWithoutAPlacementKeepsTheStoredOneAndFailedWritesAreNotSaves) {
    Start();
    // Written after Start, so the file only has to exist by the time Settings_Load runs.
    Root.Write("Programs\\Kwensa.dat", "[Settings]\r\nWindowWidth=800\r\nWindowMaximized=0\r\n");
    Cat->Settings_Load(true);
    // A program without a window (the console) has no bounds of its own to store.
    EXPECT_TRUE(Cat->Settings_Save(true, false));
    EXPECT_NE(FileText().find("WindowWidth=800"), std::string::npos) << FileText();
    // With no bounds to store, the stored WindowWidth=800 stays and no WindowHeight line is added.
    EXPECT_FALSE(FileHas("WindowHeight"));
    Window.Bounds = {1, 2, 300, 200};
    EXPECT_TRUE(Cat->Settings_Save(true, false));
    EXPECT_NE(FileText().find("WindowWidth=300"), std::string::npos);

    const std::string before = FileText();
    Fs.FailWrites = Fs.FailInPlace = true; // the failsafe file too
    // A real change is needed so the save has something to write and meets the failing file
    // system.
    Form.edtMaxSeconds = u"77";
    EXPECT_FALSE(Cat->Settings_Save(true, false));
    // A failed save returns false, reports exactly one error to the sink, and leaves the file's
    // bytes as they were.
    EXPECT_EQ(Sink.Keys.size(), 1u);
    EXPECT_EQ(FileText(), before);
}

TEST_F(Catalogue, PathBoxesFollowTheKindsUntilEdited) {
    Start();
    Cat->Settings_Load(true);
    const std::u16string regOnly = DefaultIncludesREG;
    // Only keys stay on, so following the kinds gives the registry defaults alone for both boxes.
    Form.chkFolders = Form.chkFiles = Form.chkEntries = false;
    Cat->FollowKinds();
    EXPECT_EQ(MemoText(Form.memSources), regOnly);
    EXPECT_EQ(MemoText(Form.memExclude), DefaultExcludesREG);
    Form.chkFiles = true;
    Form.chkKeys = false;
    // Files on and keys off gives the drive defaults alone. The excludes restore button stays
    // hidden because the box still matches its defaults.
    Cat->FollowKinds();
    EXPECT_EQ(MemoText(Form.memSources), IncFS);
    EXPECT_TRUE(Cat->RestoreExcludesVisible() == false);
    // An edited box no longer follows the kinds, and its restore button becomes visible.
    Form.memSources = {u"E:\\Work\\"};
    Form.chkKeys = true;
    Cat->FollowKinds();
    EXPECT_EQ(U8(MemoText(Form.memSources)), "E:\\Work\\"); // edited: left alone
    EXPECT_TRUE(Cat->RestoreSourcesVisible());
    // Restoring gives the defaults for the current kinds, drives followed by registry.
    Cat->btnRestoreSourcesClick();
    EXPECT_EQ(MemoText(Form.memSources), IncFS + u"\r\n" + regOnly);
    Form.chkFolders = Form.chkFiles = Form.chkKeys = Form.chkEntries = false;
    // With every kind off there is nothing to default to, so the box becomes empty and the restore
    // button hides.
    Cat->FollowKinds();
    EXPECT_TRUE(Form.memSources.empty());
    EXPECT_FALSE(Cat->RestoreSourcesVisible());
}

// Both lists are stored as saved but empty. The start list falls back to the defaults, while the
// exclude list stays empty.
TEST_F(Catalogue, SavedPathListsRestoreAndAnEmptyStartListFallsBack) {
    Root.Write("Programs\\Kwensa.dat",
               "[Settings]\r\nSearchSource_Saved=1\r\nSearchSource_Data=\r\nSearchExclude_Saved=1\r\n"
               "SearchExclude_Data=\r\n");
    Start();
    Cat->Settings_Load(true);
    EXPECT_EQ(MemoText(Form.memSources), IncFS + u"\r\n" + DefaultIncludesREG);
    EXPECT_TRUE(Form.memExclude.empty());

    Start();
    Cat->Settings_Load(true);
    Window.chkSaveSearchEx = true;
    // The blank "  " line is dropped on save, so only "C:\\Data\\" comes back.
    Form.memSources = {u"C:\\Data\\", u"  "};
    Cat->Settings_Save(true, false);
    Start();
    Cat->Settings_Load(true);
    EXPECT_EQ(U8(MemoText(Form.memSources)), "C:\\Data\\");
}

TEST(CatalogueRules, ExcludedFoldersOfTheDriveRoots) {
    // Lists the folder names of each root. A root the lister does not know throws, the way an
    // unreadable drive would.
    const auto list = [](const std::u16string& Root) -> std::vector<std::u16string> {
        if (Root == u"C:\\") return {u"Windows", u"Sandbox", u"$Recycle.Bin", u"RecoveryImage", u"Users"};
        if (Root == u"d:\\") return {u"quarantine files", u"Data"};
        throw std::runtime_error("unreadable drive");
    };
    const auto exists = [](const std::u16string& Path) {
        return Path == u"C:\\Boot" || Path == u"D:\\Boot" || Path == u"D:\\ProgramData";
    };
    // E: throws and adds nothing, while the two readable roots still give results. The lower-case
    // root "d:\\" comes back as "D:\\", and each folder ends with a backslash. Listed names such
    // as Windows, Users and Data are not kept.
    EXPECT_EQ(
        ComputeExcludedFolders({u"C:\\", u"d:\\", u"E:\\"}, list, exists),
        (std::vector<std::u16string>{u"C:\\$Recycle.Bin\\", u"C:\\Boot\\", u"C:\\RecoveryImage\\",
                                     u"C:\\Sandbox\\", u"D:\\ProgramData\\", u"D:\\quarantine files\\"}));
}

// Each case ticks content kinds with the extension filter on. Expect is the box after completion,
// and the function must return true only when it changed the box.
TEST(CatalogueRules, ContentTypesCompleteTheExtensionBox) {
    const struct {
        const char* Label;
        const char16_t* Box;
        bool Doc, Pdf, Txt;
        // When nothing is missing, the box keeps its own spelling: "*.pdf; doc" is left exactly as
        // typed.
        const char16_t* Expect; // nullptr: unchanged
    } cases[] = {
        {"nothing missing", u"*.pdf; doc", true, true, false, nullptr},
        {"docx counts for Word", u"docx", true, false, false, nullptr},
        {"pdf added", u"*.doc", true, true, false, u"doc, pdf"},
        {"Office adds its extensions", u"pdf", true, true, false,
         u"pdf, doc, docx, xls, xlt, xlsx, xlsm, xltx, ppt, pps, pot, pptx, ppsx, potx, rtf"},
        {"text list once", u"log|.csv", false, false, true,
         u"log, csv, txt, text, nfo, bat, sub, srt, c, h, cpp, sql, js, java, css, htm, html, xml, php, pas"},
        {"txt present", u"txt", false, false, true, nullptr},
    };
    for (const auto& c : cases) {
        TSearchForm f;
        f.chkSearchByContent = f.chkFileExt = true;
        f.chkContentDoc = c.Doc;
        f.chkContentPdf = c.Pdf;
        f.chkContentTxt = c.Txt;
        f.edtFileExt = c.Box;
        // "log|.csv" becomes "log, csv" followed by the text list, leaving out log and csv, which
        // are already present. "*.doc" becomes "doc, pdf".
        EXPECT_EQ(CompleteContentExtensions(f), c.Expect != nullptr) << c.Label;
        EXPECT_EQ(U8(f.edtFileExt), U8(c.Expect ? c.Expect : c.Box)) << c.Label;
    }
    // Every kind completes the box with what it covers, the new ones too.
    TSearchForm all;
    all.chkSearchByContent = all.chkFileExt = true;
    // Each kind's Box is a pointer to a member of TSearchForm, so this ticks every content kind's
    // checkbox.
    for (const TContentKind& k : ContentKinds())
        all.*k.Box = true;
    all.edtTextFileExts = u"txt, md";
    all.edtFileExt = u"docx";
    EXPECT_TRUE(CompleteContentExtensions(all));
    // The text kinds add "txt, md" from edtTextFileExts, not from the default text list.
    EXPECT_EQ(U8(all.edtFileExt),
              "docx, zip, rar, 7z, odt, ods, odp, odg, ott, ots, otp, otg, pdf, epub, eml, msg, txt, md");
    TSearchForm off;
    off.chkSearchByContent = off.chkContentPdf = true; // extension filter off
    EXPECT_FALSE(CompleteContentExtensions(off));
}

TEST(CatalogueRules, ModifiedClickKeepsOnlyThatBox) {
    TSearchForm f;
    // Index 3 keeps only chkKeys, and index 4 keeps only chkEntryTypeRegBin.
    SelectOnlyKind(f, 3);
    EXPECT_TRUE(!f.chkFolders && !f.chkFiles && f.chkKeys && !f.chkEntries);
    SelectOnlyEntryType(f, 4);
    EXPECT_TRUE(f.chkEntryTypeRegBin && !f.chkEntryTypeRegStr && !f.chkEntryTypeRegDwr &&
                !f.chkEntryTypeRegNon);
}

TEST_F(Catalogue, StoredPathCountsGoThroughTheSettingsFile) {
    Start();
    TSettingsStoredPathCounts counts(*File);
    // A path with no stored count loads as 0.
    EXPECT_EQ(counts.Load(u"c:\\data\\"), 0u);
    EXPECT_TRUE(counts.MaySave());
    counts.Save(u"c:\\data\\", 1234);
    // 2 to the power 40 is stored, and it reads back as INT32_MAX on the next run.
    counts.Save(u"hkey_current_user\\", 1ull << 40);
    Start(); // the next run
    TSettingsStoredPathCounts again(*File);
    EXPECT_EQ(again.Load(u"c:\\data\\"), 1234u);
    EXPECT_EQ(again.Load(u"hkey_current_user\\"), std::uint64_t(INT32_MAX));
    const std::string name = U8(StoredPathCountName(u"c:\\data\\"));
    // The key is "StoredPathCount_" followed by 40 characters, and its line "name=1234" is written
    // to the settings file.
    EXPECT_EQ(name.size(), std::string("StoredPathCount_").size() + 40);
    EXPECT_NE(FileText().find(name + "=1234"), std::string::npos);
}

} // namespace
} // namespace kw
