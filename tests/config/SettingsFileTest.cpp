// Folders, mode and the settings file's fallbacks, on folders the test creates: a program folder,
// the user's temporary folder and a simulated suite folder.
#include "config/SettingsFile.h"

#include "ConfigTestSupport.h"

namespace kw {
namespace {

using test::U8;

// Tests how TSettingsFile derives its folders and mode from the executable's path, and where it
// reads and writes settings, all inside a fresh temporary folder per test. Start builds the object
// the way one program start would: it calls Init_AppDirs and then Init_AppMode, using a file
// system whose faults tests arm to make reads, writes of new files or in-place rewrites fail under
// the folder in Fs.Only. Sink records the message keys the object reports. Value reads a key back
// from disk through TIniDocument on its own, so checks do not depend on the object under test.
class SettingsFileTest : public ::testing::Test {
protected:
    // A settings object as one start of the program at ExeRelative (under the test folder) sees it.
    std::unique_ptr<TSettingsFile> Start(const std::string& ExeRelative, bool Admin = false) {
        // The lambda stands in for the admin-rights check; its answer only picks the wording of
        // the write-error message (see OneMessagePerRunWordedByAdminRights).
        auto f = std::make_unique<TSettingsFile>(Fs, &Sink, [Admin] { return Admin; });
        TAppDirsInput in;
        // Root.Win() ends in a separator, so relative paths are appended directly.
        in.ExePath = Root.Win() + Utf8ToUtf16(ExeRelative);
        in.UserTempDir = Root.Win() + u"temp";
        in.SuiteFolder = Root.Win() + u"suite\\zq27 Maxkit\\";
        Root.MakeFolder("temp");
        // Creates the executable's folder, the part before the last backslash; for example
        // "USB\\Portable\\kwensa.exe" gives "USB\\Portable".
        Root.MakeFolder(ExeRelative.substr(0, ExeRelative.rfind('\\')));
        f->Init_AppDirs(in);
        f->Init_AppMode();
        return f;
    }
    std::string Value(const std::string& File, const std::string& Key) {
        const std::string text = Root.Read(File);
        const std::vector<std::uint8_t> b(text.begin(), text.end());
        const auto v = TIniDocument::Parse(b).Get(u"Settings", Utf8ToUtf16(Key));
        return v ? U8(*v) : "<none>";
    }
    void InstallSuite(bool WithSettingsFolder) {
        // Only a file at this path is needed; SuiteFolderNeedsItsExecutable shows that without it
        // the suite folder is not recognised.
        Root.Write("suite\\zq27 Maxkit\\zq27mk.exe", "MZ");
        if (WithSettingsFolder) Root.MakeFolder("suite\\zq27 Maxkit\\Settings");
    }

    test::TTempFolder Root;
    test::TFaultyFileSystem Fs;
    test::TRecordingSink Sink;
};

// After a start with nothing saved yet, no settings file is chosen, whatever the mode.
TEST_F(SettingsFileTest, FoldersAndMode) {
    InstallSuite(true);
    const struct {
        const char* Label;
        std::string Exe;
        TAppMode Mode;
        bool SuiteFound;
    } cases[] = {
        {"installed", "Programs\\Kwensa\\kwensa.exe", amSetup, true},
        {"portable folder", "USB\\Portable\\Kwensa\\kwensa.exe", amPortable, true},
        {"portable in the file name", "USB\\kwensa-portable.exe", amPortable, true},
        {"inside the suite", "suite\\zq27 Maxkit\\kwensa.exe", amMK, true},
        // A folder named like the suite is taken for it, and has no suite executable.
        {"below the suite", "suite\\zq27 Maxkit\\Tools\\kwensa.exe", amSetup, false},
    };
    for (const auto& c : cases) {
        const auto f = Start(c.Exe);
        EXPECT_EQ(f->FAppMode, c.Mode) << c.Label;
        // The program folder is the executable's folder with a trailing backslash; for example
        // "USB\\kwensa-portable.exe" gives Root + "USB\\".
        EXPECT_EQ(U8(f->FAppDir), U8(Root.Win()) + c.Exe.substr(0, c.Exe.rfind('\\') + 1)) << c.Label;
        EXPECT_EQ(U8(f->FTempDir), U8(Root.Win()) + "temp\\Kwensa\\") << c.Label;
        EXPECT_EQ(U8(f->FMKAppDir), c.SuiteFound ? U8(Root.Win()) + "suite\\zq27 Maxkit\\" : "") << c.Label;
        EXPECT_TRUE(f->FSettingsFile.empty()) << c.Label;
    }
    // The program's subfolder of the temporary folder is really created on disk, not just named.
    EXPECT_TRUE(Root.Exists("temp\\Kwensa"));
}

// A Settings folder alone does not make the suite: without its executable there is no suite folder
// and the mode falls back to amSetup.
TEST_F(SettingsFileTest, SuiteFolderNeedsItsExecutable) {
    Root.MakeFolder("suite\\zq27 Maxkit\\Settings");
    const auto f = Start("suite\\zq27 Maxkit\\kwensa.exe");
    EXPECT_TRUE(f->FMKAppDir.empty());
    EXPECT_EQ(f->FAppMode, amSetup);
}

TEST_F(SettingsFileTest, TempFolderThatCannotBeCreatedFallsBackToTheBareOne) {
    // A file already taking the subfolder's name stops the folder from being created.
    Root.Write("temp\\Kwensa", "a file where the folder should be");
    const auto f = Start("Programs\\kwensa.exe");
    EXPECT_EQ(U8(f->FTempDir), U8(Root.Win()) + "temp\\");
}

// With no file beside the portable executable, saves go to the temporary folder's file. Once a
// file exists beside the executable, even an empty one, the next start uses it and leaves the
// temporary copy untouched.
TEST_F(SettingsFileTest, FreshPortableCopyKeepsItsSettingsInTheTempFolderUntilAFileIsBesideIt) {
    {
        const auto f = Start("USB\\Portable\\kwensa.exe");
        f->Setting_Save(u"HideTips", true);
        EXPECT_EQ(U8(f->FSettingsFile), U8(Root.Win()) + "temp\\Kwensa\\Kwensa.dat");
        EXPECT_EQ(f->Setting_Load(u"HideTips", 0), 1);
        EXPECT_FALSE(Root.Exists("USB\\Portable\\Kwensa.dat"));
    }
    Root.Write("USB\\Portable\\Kwensa.dat", "");
    const auto f = Start("USB\\Portable\\kwensa.exe");
    EXPECT_EQ(U8(f->FSettingsFile), U8(Root.Win()) + "USB\\Portable\\Kwensa.dat");
    f->Setting_Save(u"HideCounts", true);
    EXPECT_EQ(Value("USB\\Portable\\Kwensa.dat", "HideCounts"), "1");
    EXPECT_EQ(Value("temp\\Kwensa\\Kwensa.dat", "HideCounts"), "<none>");
}

TEST_F(SettingsFileTest, ReadChainPerMode) {
    InstallSuite(true);
    Root.Write("suite\\zq27 Maxkit\\Settings\\Uninstaller.dat",
               "[Settings]\r\nTranslation=German\r\nA=suite\r\n");
    Root.Write("Programs\\Kwensa\\Kwensa.dat", "[Settings]\r\nA=program\r\n");
    Root.Write("USB\\Portable\\Kwensa.dat", "[Settings]\r\nA=portable\r\n");
    {
        // Installed: a key missing from the program's file comes from the suite's.
        const auto f = Start("Programs\\Kwensa\\kwensa.exe");
        EXPECT_EQ(U8(f->Setting_Load(u"A", u"x")), "program");
        // Translation is missing from the program's file, so it is read from the Settings section
        // of the suite's file.
        EXPECT_EQ(U8(f->Setting_Load(u"Translation", u"English")), "German");
        EXPECT_EQ(U8(f->Setting_Load(u"Missing", u"dflt")), "dflt");
    }
    {
        // Portable with a file beside it and none in the temporary folder: the chain stops there.
        const auto f = Start("USB\\Portable\\kwensa.exe");
        EXPECT_EQ(U8(f->Setting_Load(u"A", u"x")), "portable");
        // In portable mode the suite's file is not consulted, so the default comes back.
        EXPECT_EQ(U8(f->Setting_Load(u"Translation", u"English")), "English");
    }
    {
        const auto f = Start("suite\\zq27 Maxkit\\kwensa.exe");
        // A copy inside the suite reads the suite's shared file directly.
        EXPECT_EQ(U8(f->Setting_Load(u"A", u"x")), "suite");
    }
}

TEST_F(SettingsFileTest, EveryReadOpensTheFileAnew) {
    Root.Write("Programs\\Kwensa.dat", "[Settings]\r\nA=1\r\n");
    const auto f = Start("Programs\\kwensa.exe");
    EXPECT_EQ(f->Setting_Load(u"A", 0), 1);
    // Written behind the object's back; the next load must see it, so nothing is cached between
    // reads.
    Root.Write("Programs\\Kwensa.dat", "[Settings]\r\nA=2\r\n"); // another program of the suite
    EXPECT_EQ(f->Setting_Load(u"A", 0), 2);
}

TEST_F(SettingsFileTest, IntegersTrimAndFallBack) {
    Root.Write("Programs\\Kwensa.dat", "[Settings]\r\nA= 42 \r\nB=abc\r\nC=\r\n");
    const auto f = Start("Programs\\kwensa.exe");
    // Spaces around a number are trimmed, while text and empty values give the default, 7.
    EXPECT_EQ(f->Setting_Load(u"A", 7), 42);
    EXPECT_EQ(f->Setting_Load(u"B", 7), 7);
    EXPECT_EQ(f->Setting_Load(u"C", 7), 7);
}

TEST_F(SettingsFileTest, SuiteCopyWritesTheSuiteFileOnlyWhenItsSettingsFolderExists) {
    InstallSuite(false);
    {
        const auto f = Start("suite\\zq27 Maxkit\\kwensa.exe");
        ASSERT_EQ(f->FAppMode, amMK);
        f->Setting_Save(u"A", u"one");
        EXPECT_TRUE(f->FSettingsFile.empty());
        // Without the suite's Settings folder no settings file is chosen, the value goes to the
        // temporary folder's file, and no error is reported.
        EXPECT_EQ(Value("temp\\Kwensa\\Kwensa.dat", "A"), "one"); // failsafe
        EXPECT_TRUE(Sink.Keys.empty());
    }
    Root.Write("suite\\zq27 Maxkit\\Settings\\Uninstaller.dat", "[Other Program]\r\nX=1\r\n");
    // Removed so the second start does not find the value saved to the temporary folder's file by
    // the first.
    std::filesystem::remove(Root.Native("temp\\Kwensa\\Kwensa.dat"));
    const auto f = Start("suite\\zq27 Maxkit\\kwensa.exe");
    f->Setting_Save(u"A", u"two");
    EXPECT_EQ(U8(f->FSettingsFile), U8(Root.Win()) + "suite\\zq27 Maxkit\\Settings\\Uninstaller.dat");
    // Other programs' sections are kept; the Settings section is added after a blank line.
    EXPECT_EQ(Root.Read("suite\\zq27 Maxkit\\Settings\\Uninstaller.dat"),
              "[Other Program]\r\nX=1\r\n\r\n[Settings]\r\nA=two\r\n");
}

TEST_F(SettingsFileTest, InterruptedWriteLeavesTheOldFileWhole) {
    const std::string original = "; mine\r\n[Settings]\r\nA=old\r\nB=keep\r\n";
    Root.Write("Programs\\Kwensa.dat", original);
    const auto f = Start("Programs\\kwensa.exe");
    // Faults apply only under the program folder, so the temporary folder's file can still be
    // written.
    Fs.Only = Root.Win() + u"Programs\\";
    Fs.FailWrites = true;  // the disk fills up half-way through the new file
    Fs.FailInPlace = true; // and the file itself cannot be rewritten either
    f->Setting_Save(u"A", u"new");
    EXPECT_EQ(Root.Read("Programs\\Kwensa.dat"), original);
    // The value that could not be saved goes to the temporary folder's file instead.
    EXPECT_EQ(Value("temp\\Kwensa\\Kwensa.dat", "A"), "new");
    // No temporary file is left behind.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(Root.Native("Programs")))
        entries += e.is_regular_file();
    // Only the settings file itself may remain in the folder.
    EXPECT_EQ(entries, 1u);
}

// Only writing a new file fails here, so the existing file is rewritten in place and the temporary
// folder's file is never created.
TEST_F(SettingsFileTest, FolderThatRefusesNewFilesGetsTheFileRewrittenInPlace) {
    Root.Write("Programs\\Kwensa.dat", "[Settings]\r\nA=old\r\n");
    const auto f = Start("Programs\\kwensa.exe");
    Fs.Only = Root.Win() + u"Programs\\";
    Fs.FailWrites = true;
    f->Setting_Save(u"A", u"new");
    EXPECT_EQ(Value("Programs\\Kwensa.dat", "A"), "new");
    EXPECT_FALSE(Root.Exists("temp\\Kwensa\\Kwensa.dat"));
}

// If the current file cannot be read, rewriting it would drop its other keys, so the value goes
// only to the temporary folder's file.
TEST_F(SettingsFileTest, UnreadableFileIsNeverOverwritten) {
    const std::string original = "[Settings]\r\nA=old\r\nLots=of other settings\r\n";
    Root.Write("Programs\\Kwensa.dat", original);
    const auto f = Start("Programs\\kwensa.exe");
    Fs.Only = Root.Win() + u"Programs\\";
    Fs.FailReads = true; // locked by another program
    f->Setting_Save(u"A", u"new");
    EXPECT_EQ(Root.Read("Programs\\Kwensa.dat"), original);
    EXPECT_EQ(Value("temp\\Kwensa\\Kwensa.dat", "A"), "new");
}

TEST_F(SettingsFileTest, OneMessagePerRunWordedByAdminRights) {
    for (const bool admin : {false, true}) {
        Sink.Keys.clear();
        const auto f = Start("Programs\\kwensa.exe", admin);
        // No Fs.Only here, so every write fails, including to the temporary folder's file. Both
        // saves fail, but only one message is recorded for the run.
        Fs.FailWrites = Fs.FailInPlace = true;
        f->Setting_Save(u"A", u"1");
        f->Setting_Save(u"B", 2);
        // Faults are cleared so the next pass's Start runs on a working file system.
        Fs.FailWrites = Fs.FailInPlace = false;
        EXPECT_EQ(Sink.Keys, std::vector<std::string>{admin ? "Kwensa.error-cannot-write"
                                                            : "Kwensa.error-cannot-write-noadmin"});
        // The flag is cleared once the message has been shown, which keeps later failures in the
        // same run silent.
        EXPECT_FALSE(f->FCanShowWriteError);
    }
}

TEST_F(SettingsFileTest, ValuesThatWentToTheFailsafeFileAreReadBack) {
    // An installed copy whose settings file it may read but not write.
    Root.Write("Programs\\Kwensa.dat", "[Settings]\r\nA=old\r\nB=untouched\r\n");
    Fs.Only = Root.Win() + u"Programs\\";
    // Armed before Start, so the program's file is never writable in either run.
    Fs.FailWrites = Fs.FailInPlace = true;
    {
        const auto f = Start("Programs\\kwensa.exe");
        f->Setting_Save(u"A", u"new");
        EXPECT_EQ(U8(f->Setting_Load(u"A", u"")), "new"); // the same run
        EXPECT_EQ(U8(f->Setting_Load(u"B", u"")), "untouched");
    }
    const auto f = Start("Programs\\kwensa.exe"); // and the next
    // The file beside the program stays the one in use; values saved to the temporary folder's
    // file are read from there first, and keys it lacks come from the program's file.
    EXPECT_EQ(U8(f->FSettingsFile), U8(Root.Win()) + "Programs\\Kwensa.dat");
    EXPECT_EQ(U8(f->Setting_Load(u"A", u"")), "new");
    EXPECT_EQ(U8(f->Setting_Load(u"B", u"")), "untouched");
    // The temporary folder's file took the value, so nothing was reported.
    EXPECT_TRUE(Sink.Keys.empty());
}

TEST_F(SettingsFileTest, WarningWhenTheFileBesideTheProgramIsNotTheOneInUse) {
    {
        const auto f = Start("Programs\\kwensa.exe");
        EXPECT_FALSE(f->SettingsFileWarningPath().has_value()); // no file in use yet
        f->Setting_Save(u"A", 1);
        EXPECT_FALSE(f->SettingsFileWarningPath().has_value()); // the one beside the program
    }
    // A copy in a folder it cannot write: the failsafe file became the one in use.
    Fs.Only = Root.Win() + u"Programs\\";
    Fs.FailWrites = Fs.FailInPlace = true;
    const auto f = Start("Programs\\kwensa.exe");
    // Set by hand so that a file other than the one beside the program is the one in use.
    f->FSettingsFile = f->FailsafeFile();
    EXPECT_EQ(U8(f->SettingsFileWarningPath().value_or(u"")), U8(Root.Win()) + "Programs\\Kwensa.dat");
}

TEST_F(SettingsFileTest, BatchIsOneRewriteWithTheSameEndState) {
    const auto f = Start("Programs\\kwensa.exe");
    TSettingsBatch b;
    b.Add(u"A", u"1");
    b.Add(u"B", 2);
    b.Add(u"C", true);
    // A repeated key keeps its first position and takes the last value.
    b.Add(u"A", u"3");
    const int before = Fs.Writes;
    EXPECT_TRUE(f->Settings_Write(b));
    // Fs.Writes counts writes, so the whole batch must be saved with one.
    EXPECT_EQ(Fs.Writes - before, 1);
    EXPECT_EQ(Root.Read("Programs\\Kwensa.dat"), "\xEF\xBB\xBF[Settings]\r\nA=3\r\nB=2\r\nC=1\r\n");
}

TEST_F(SettingsFileTest, MaySaveFollowsTheModeDefault) {
    EXPECT_TRUE(Start("Programs\\kwensa.exe")->MaySaveSettings());
    const auto p = Start("USB\\Portable\\kwensa.exe");
    // A portable copy does not save settings by default until SaveSettings is set to 1.
    EXPECT_FALSE(p->MaySaveSettings());
    p->Setting_Save(u"SaveSettings", 1);
    EXPECT_TRUE(p->MaySaveSettings());
}

} // namespace
} // namespace kw
