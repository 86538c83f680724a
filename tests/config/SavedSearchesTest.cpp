// Saved-search records: save, list, load, delete, names, slot reuse, damaged counts and writes
// that fail part-way.
#include "config/SavedSearches.h"
#include "config/SettingsText.h"

#include "ConfigTestSupport.h"

namespace kw {
namespace {

using test::U8;

// Builds a settings file, a catalogue over Form and Window, and a saved-search store in a fresh
// temporary folder. Calling Start again drops the in-memory objects and reads the same files, as a
// later run of the program would.
class SavedSearches : public ::testing::Test {
protected:
    SavedSearches() { Start(); }
    // The executable path sits under Programs, and the settings file the tests read is created
    // there. The third folder given to Init_AppDirs is never created. Init_AppDirs is called
    // before Init_AppMode.
    void Start() {
        Root.MakeFolder("temp");
        Root.MakeFolder("Programs");
        File = std::make_unique<TSettingsFile>(Fs, &Sink, [] { return false; });
        File->Init_AppDirs(
            {Root.Win() + u"Programs\\kwensa.exe", Root.Win() + u"temp", Root.Win() + u"nosuite\\"});
        File->Init_AppMode();
        // The default path source gives one drive and one excluded folder. 1080 is the work-area
        // height passed to the catalogue.
        Cat = std::make_unique<TSettingsCatalogue>(
            *File, Form, Window,
            TDefaultPathSource{[] { return std::vector<std::u16string>{u"C:\\"}; },
                               [] { return std::vector<std::u16string>{u"C:\\$Recycle.Bin\\"}; }},
            1080);
        // Built last because it holds a reference to the settings file created just above.
        Saved = std::make_unique<TSavedSearches>(*File);
    }
    // Formats each listed record as "slot:name", so tests check the slot numbers as well as the
    // decoded names. A record whose name cannot be decoded lists as "1:", as the damaged-count
    // test shows.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const auto& e : Saved->SavedSearch_Load())
            out.push_back(std::to_string(e.Slot) + ":" + U8(e.Name));
        return out;
    }
    // Moves many options away from their defaults and includes non-ASCII text and a registry path.
    // A round trip through a record therefore has to carry every kind of field.
    TSearchForm Sample() {
        TSearchForm f;
        f.memSearch = {u"invoice", u"Rechnung \u00e4"};
        f.memSources = {u"C:\\Docs\\", u"HKEY_CURRENT_USER\\Software\\"};
        f.memExclude = {u"C:\\Docs\\old\\"};
        f.chkEntries = false;
        f.rdLogicOr = false;
        f.chkProximity = true;
        f.edtProximity = u"2";
        f.chkFileSearchBySize = true;
        f.rdFileSearchBySize = scEqual;
        f.edtFileSize = u"1 KB";
        f.chkFileExt = true;
        f.edtFileExt = u"pdf";
        f.chkSearchByContent = f.chkContentPdf = f.chkContentTxt = true;
        f.edtTextFileExts = u"txt, md";
        f.chkEntryType = true;
        f.chkEntryTypeRegQwr = false;
        f.chkIgnoreAccents = true;
        f.edtSourceDepth = u"4";
        return f;
    }

    test::TTempFolder Root;
    test::TFaultyFileSystem Fs;
    test::TRecordingSink Sink;
    std::unique_ptr<TSettingsFile> File;
    TSearchForm Form;
    TWindowSettings Window;
    std::unique_ptr<TSettingsCatalogue> Cat;
    std::unique_ptr<TSavedSearches> Saved;
};

TEST_F(SavedSearches, SaveListAndLoadGiveTheSameForm) {
    const TSearchForm sample = Sample();
    ASSERT_EQ(Saved->SavedSearch_Save(u"Invoices \u00fcber alles", sample), ssrSaved);
    ASSERT_EQ(Saved->SavedSearch_Save(u"Second", TSearchForm{}), ssrSaved);
    // The fresh objects start with empty memory, so listing and loading below read only what was
    // written to disk.
    Start(); // a later run
    // The literal is split after "\xBC" because "\xBCber" would otherwise be read as a single hex
    // escape.
    EXPECT_EQ(Names(), (std::vector<std::string>{"0:Invoices \xC3\xBC"
                                                 "ber alles",
                                                 "1:Second"}));
    ASSERT_TRUE(Saved->SavedSearch_LoadInto(u"invoices \u00dcBER ALLES", *Cat));
    EXPECT_EQ(DescribeForm(Form), DescribeForm(sample));
    // An unknown name loads nothing and returns false.
    EXPECT_FALSE(Saved->SavedSearch_LoadInto(u"Unknown", *Cat));
}

// A record is written with the same keys, values and order as earlier versions wrote and later ones
// read: with the sample's options on, and with the boxes that gate others off (their dependent keys
// then hold the defaults).
TEST_F(SavedSearches, RecordKeepsItsKeysValuesAndOrder) {
    // Text is typed into fields whose gate boxes stay off. For example, edtProximity "9" is still
    // stored as ProximityVal=3, and edtFileExt "txt" as ExtData=*.
    TSearchForm off;
    off.edtProximity = u"9";
    off.edtFileSize = u"1 KB";
    off.edtFileExt = u"txt";
    off.chkContentZip = off.chkContentTxt = true;
    off.edtTextFileExts = u"md";
    off.chkEntryTypeRegDwr = false;
    ASSERT_EQ(Saved->SavedSearch_Save(u"Sample", Sample()), ssrSaved);
    ASSERT_EQ(Saved->SavedSearch_Save(u"Gates off", off), ssrSaved);
    // Each key is prefixed with its slot number. The first save writes slot 0's option keys, then
    // SavedSearch_Count, then slot 0's Desc. The second save finds the count line already there
    // and updates it in place, so slot 1's keys all follow it.
    EXPECT_EQ(Root.Read("Programs\\Kwensa.dat"),
              "\xEF\xBB\xBF[Settings]\r\n"
              "SavedSearch_Data_0_Search=aW52b2ljZQ0KUmVjaG51bmcgw6Q=\r\n"
              "SavedSearch_Data_0_Ignore=\r\n"
              "SavedSearch_Data_0_Sources=QzpcRG9jc1wNCkhLRVlfQ1VSUkVOVF9VU0VSXFNvZnR3YXJlXA==\r\n"
              "SavedSearch_Data_0_Exclude=QzpcRG9jc1xvbGRc\r\n"
              "SavedSearch_Data_0_TypeD=1\r\n"
              "SavedSearch_Data_0_TypeF=1\r\n"
              "SavedSearch_Data_0_TypeK=1\r\n"
              "SavedSearch_Data_0_TypeE=0\r\n"
              "SavedSearch_Data_0_OrLogic=0\r\n"
              "SavedSearch_Data_0_SizeData=1 KB\r\n"
              "SavedSearch_Data_0_SizeMode=3\r\n"
              "SavedSearch_Data_0_FilesByName=1\r\n"
              "SavedSearch_Data_0_InFiles=1\r\n"
              "SavedSearch_Data_0_InZip=0\r\n"
              "SavedSearch_Data_0_InRar=0\r\n"
              "SavedSearch_Data_0_InDoc=0\r\n"
              "SavedSearch_Data_0_InOdt=0\r\n"
              "SavedSearch_Data_0_InPdf=1\r\n"
              "SavedSearch_Data_0_InEpub=0\r\n"
              "SavedSearch_Data_0_InTxt=1\r\n"
              "SavedSearch_Data_0_InTxtExts=txt, md\r\n"
              "SavedSearch_Data_0_InMetaData=0\r\n"
              "SavedSearch_Data_0_Proximity=1\r\n"
              "SavedSearch_Data_0_ProximityVal=2\r\n"
              "SavedSearch_Data_0_MaxDepthVal=4\r\n"
              "SavedSearch_Data_0_NaturalChr=0\r\n"
              "SavedSearch_Data_0_NaturalAcc=1\r\n"
              "SavedSearch_Data_0_NaturalLem=0\r\n"
              "SavedSearch_Data_0_ExtMode=1\r\n"
              "SavedSearch_Data_0_ExtData=pdf\r\n"
              "SavedSearch_Data_0_EntryName=1\r\n"
              "SavedSearch_Data_0_EntryValue=1\r\n"
              "SavedSearch_Data_0_EntryTypeEx=1\r\n"
              "SavedSearch_Data_0_EntryTypeBin=1\r\n"
              "SavedSearch_Data_0_EntryTypeDwr=1\r\n"
              "SavedSearch_Data_0_EntryTypeQwr=0\r\n"
              "SavedSearch_Data_0_EntryTypeSez=1\r\n"
              "SavedSearch_Data_0_EntryTypeSmz=1\r\n"
              "SavedSearch_Data_0_EntryTypeStr=1\r\n"
              "SavedSearch_Data_0_EntryTypeLnk=1\r\n"
              "SavedSearch_Data_0_EntryTypeNon=1\r\n"
              "SavedSearch_Data_0_In7z=0\r\n"
              "SavedSearch_Data_0_InMail=0\r\n"
              "SavedSearch_Count=2\r\n"
              "SavedSearch_Data_0_Desc=U2FtcGxl\r\n"
              "SavedSearch_Data_1_Search=\r\n"
              "SavedSearch_Data_1_Ignore=\r\n"
              "SavedSearch_Data_1_Sources=\r\n"
              "SavedSearch_Data_1_Exclude=\r\n"
              "SavedSearch_Data_1_TypeD=1\r\n"
              "SavedSearch_Data_1_TypeF=1\r\n"
              "SavedSearch_Data_1_TypeK=1\r\n"
              "SavedSearch_Data_1_TypeE=1\r\n"
              "SavedSearch_Data_1_OrLogic=1\r\n"
              "SavedSearch_Data_1_SizeData=\r\n"
              "SavedSearch_Data_1_SizeMode=0\r\n"
              "SavedSearch_Data_1_FilesByName=1\r\n"
              "SavedSearch_Data_1_InFiles=0\r\n"
              "SavedSearch_Data_1_InZip=0\r\n"
              "SavedSearch_Data_1_InRar=0\r\n"
              "SavedSearch_Data_1_InDoc=0\r\n"
              "SavedSearch_Data_1_InOdt=0\r\n"
              "SavedSearch_Data_1_InPdf=0\r\n"
              "SavedSearch_Data_1_InEpub=0\r\n"
              "SavedSearch_Data_1_InTxt=0\r\n"
              "SavedSearch_Data_1_InTxtExts=txt, text, log, nfo, csv, bat, sub, srt, c, h, cpp, sql, js, "
              "java, css, htm, html, xml, php, pas\r\n"
              "SavedSearch_Data_1_InMetaData=0\r\n"
              "SavedSearch_Data_1_Proximity=0\r\n"
              "SavedSearch_Data_1_ProximityVal=3\r\n"
              "SavedSearch_Data_1_MaxDepthVal=99\r\n"
              "SavedSearch_Data_1_NaturalChr=0\r\n"
              "SavedSearch_Data_1_NaturalAcc=0\r\n"
              "SavedSearch_Data_1_NaturalLem=0\r\n"
              "SavedSearch_Data_1_ExtMode=0\r\n"
              "SavedSearch_Data_1_ExtData=*\r\n"
              "SavedSearch_Data_1_EntryName=1\r\n"
              "SavedSearch_Data_1_EntryValue=1\r\n"
              "SavedSearch_Data_1_EntryTypeEx=0\r\n"
              "SavedSearch_Data_1_EntryTypeBin=1\r\n"
              "SavedSearch_Data_1_EntryTypeDwr=0\r\n"
              "SavedSearch_Data_1_EntryTypeQwr=1\r\n"
              "SavedSearch_Data_1_EntryTypeSez=1\r\n"
              "SavedSearch_Data_1_EntryTypeSmz=1\r\n"
              "SavedSearch_Data_1_EntryTypeStr=1\r\n"
              "SavedSearch_Data_1_EntryTypeLnk=1\r\n"
              "SavedSearch_Data_1_EntryTypeNon=1\r\n"
              "SavedSearch_Data_1_In7z=0\r\n"
              "SavedSearch_Data_1_InMail=0\r\n"
              "SavedSearch_Data_1_Desc=R2F0ZXMgb2Zm\r\n");
}

// A name of 3 characters or of 100 characters is refused, and so is a name that differs from an
// existing one only in case.
TEST_F(SavedSearches, NamesAreUniqueIgnoringCaseAndFourTo99Long) {
    EXPECT_EQ(Saved->SavedSearch_Save(u"Project", Sample()), ssrSaved);
    // The file bytes are captured so the check below can prove that refused saves write nothing.
    const std::string before = Root.Read("Programs\\Kwensa.dat");
    EXPECT_EQ(Saved->SavedSearch_Save(u"project", Sample()), ssrDuplicate);
    EXPECT_EQ(Saved->SavedSearch_Save(u"abc", Sample()), ssrBadName);
    EXPECT_EQ(Saved->SavedSearch_Save(std::u16string(100, u'x'), Sample()), ssrBadName);
    EXPECT_EQ(Root.Read("Programs\\Kwensa.dat"), before);
    // The limits are inclusive: 4 and 99 characters are both accepted.
    EXPECT_EQ(Saved->SavedSearch_Save(u"abcd", Sample()), ssrSaved);
    EXPECT_EQ(Saved->SavedSearch_Save(std::u16string(99, u'x'), Sample()), ssrSaved);
    // Search returns the slot of a whole-name match that ignores case, or -1. A prefix such as
    // "Projec" does not match.
    EXPECT_EQ(Saved->SavedSearch_Search(u"PROJECT"), 0);
    EXPECT_EQ(Saved->SavedSearch_Search(u"Projec"), -1);
    TSearchForm f;
    f.memSearch = {u"  first line  ", u"second"};
    // The suggestion is the first line of the search box with its surrounding spaces trimmed.
    EXPECT_EQ(U8(TSavedSearches::SuggestedName(f)), "first line");
}

TEST_F(SavedSearches, DeletedSlotIsReusedAndTheCountStays) {
    for (const char16_t* n : {u"Alpha", u"Bravo", u"Charlie"})
        ASSERT_EQ(Saved->SavedSearch_Save(n, Sample()), ssrSaved);
    // The second delete finds nothing and returns false.
    EXPECT_TRUE(Saved->SavedSearch_Delete(u"bravo"));
    EXPECT_FALSE(Saved->SavedSearch_Delete(u"bravo"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"0:Alpha", "2:Charlie"}));
    // The lowest free slot is used first. Here that is slot 1, freed by the delete, so the listing
    // comes back in slot order with Delta between Alpha and Charlie.
    ASSERT_EQ(Saved->SavedSearch_Save(u"Delta", TSearchForm{}), ssrSaved);
    EXPECT_EQ(Names(), (std::vector<std::string>{"0:Alpha", "1:Delta", "2:Charlie"}));
    // Deleting never lowers the count; reusing slot 1 leaves it at 3.
    EXPECT_EQ(File->Setting_Load(u"SavedSearch_Count", 0), 3);
    // The reused slot keeps nothing of Bravo's options.
    EXPECT_EQ(U8(File->Setting_Load(SavedSearchKey(1, u"_InTxtExts"), u"")), U8(DefaultTextFileExts));
    EXPECT_EQ(U8(File->Setting_Load(SavedSearchKey(1, u"_ExtData"), u"")), "*");
}

// The record turns off folders and files and stores no paths. Loading it must give path defaults
// that match the kinds still on.
TEST_F(SavedSearches, LoadingFillsDefaultsAndLeavesUnreadBoxesAlone) {
    TSearchForm regOnly;
    regOnly.chkFolders = regOnly.chkFiles = false;
    ASSERT_EQ(Saved->SavedSearch_Save(u"Registry only", regOnly), ssrSaved); // no paths, no options
    // These values are set before the load so the checks can show which fields the record
    // overwrites and which it leaves.
    Form.memSources = {u"C:\\"};
    Form.chkFileExt = true;
    Form.edtFileExt = u"mine";
    Form.edtProximity = u"7";
    ASSERT_TRUE(Saved->SavedSearch_LoadInto(u"Registry only", *Cat));
    // Loading replaces the sources "C:\\" with the registry defaults, because only the registry
    // kinds remain on in the record.
    EXPECT_EQ(MemoText(Form.memSources), DefaultIncludesREG); // the defaults that fit the loaded kinds
    EXPECT_EQ(MemoText(Form.memExclude), DefaultExcludesREG);
    EXPECT_FALSE(Form.chkFileExt);
    // The record has ExtMode off, so the box is unticked but its text "mine" stays.
    EXPECT_EQ(U8(Form.edtFileExt), "mine");
    // ProximityVal is stored as 3 even though the gate is off, so it is read and replaces the "7".
    EXPECT_EQ(U8(Form.edtProximity), "3");
}

// Slot 0 and slot 3 have readable names. Slot 1 has a Desc that Setting_EncodeText could not have
// produced, and slot 2 has no record. Each case varies only the stored count.
TEST_F(SavedSearches, DamagedCountsAndNamesStillList) {
    const struct {
        const char* Label;
        const char* Count;
    } cases[] = {{"huge", "2147483647"}, {"negative", "-5"}, {"not a number", "many"}, {"too small", "1"}};
    for (const auto& c : cases) {
        Root.Write("Programs\\Kwensa.dat",
                   std::string("[Settings]\r\nSavedSearch_Count=") + c.Count +
                       "\r\nSavedSearch_Data_0_Desc=" + U8(Setting_EncodeText(u"First")) +
                       "\r\nSavedSearch_Data_1_Desc=!!not base64!!\r\nSavedSearch_Data_3_Desc=" +
                       U8(Setting_EncodeText(u"Fourth")) + "\r\n");
        // Start rereads the file that was just written, so each case begins from that file alone.
        Start();
        const auto names = Names();
        // With a huge count, every slot that has a Desc is listed: slot 1 shows an empty name and
        // slot 2 is skipped. A count of 1 lists only slot 0, while a negative or non-numeric count
        // lists nothing.
        if (std::string(c.Label) == "huge") {
            EXPECT_EQ(names, (std::vector<std::string>{"0:First", "1:", "3:Fourth"})) << c.Label;
        } else if (std::string(c.Label) == "too small") {
            EXPECT_EQ(names, std::vector<std::string>{"0:First"}) << c.Label;
        } else {
            EXPECT_TRUE(names.empty()) << c.Label;
        }
        // Saving still finds a free slot and never one in use.
        ASSERT_EQ(Saved->SavedSearch_Save(u"Newer", TSearchForm{}), ssrSaved) << c.Label;
        // Slot 2 is chosen in every case. Slots 0, 1 and 3 all hold a Desc line, even where the
        // count hides them from the listing.
        EXPECT_EQ(Saved->SavedSearch_Search(u"Newer"), 2) << c.Label;
    }
}

// Both the normal write and the in-place rewrite fail, so no way of writing the file succeeds.
TEST_F(SavedSearches, RecordThatCouldNotBeWrittenDoesNotList) {
    ASSERT_EQ(Saved->SavedSearch_Save(u"Kept", Sample()), ssrSaved);
    const std::string before = Root.Read("Programs\\Kwensa.dat");
    Fs.FailWrites = Fs.FailInPlace = true; // every file, the failsafe one too
    // The failed save reports ssrWriteFailed instead of ssrSaved.
    EXPECT_EQ(Saved->SavedSearch_Save(u"Lost", Sample()), ssrWriteFailed);
    // The faults are switched off first so the checks below read the real file.
    Fs.FailWrites = Fs.FailInPlace = false;
    // The file keeps its earlier bytes, "Lost" is not listed, and the sink received exactly one
    // error for the whole save.
    EXPECT_EQ(Root.Read("Programs\\Kwensa.dat"), before);
    EXPECT_EQ(Names(), std::vector<std::string>{"0:Kept"});
    EXPECT_EQ(Sink.Keys.size(), 1u);
}

} // namespace
} // namespace kw
