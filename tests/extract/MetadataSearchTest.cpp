// The metadata decision for one file: which extensions take part, the ignore pass before the
// search pass, the reported "path => value", the limits, and the portable source over real files.
#include <gtest/gtest.h>

#include "ExtractTestSupport.h"
#include "MetadataTestWriter.h"
#include "core/CaseFolding.h"
#include "extract/metadata/MetaDataSearch.h"
#include "extract/metadata/PropertyNames.h"
#include "matching/SearchEngine.h"

#include <fstream>

using namespace kw;
using namespace kw::test;
using namespace kw::test::md;

namespace {

// A source that hands out fixed entries and counts the files it was asked about.
class TFakeSource : public IMetaDataSource {
public:
    explicit TFakeSource(TMetaDataEntries Entries) : FEntries(std::move(Entries)) {}
    // Every call records the path in Asked before returning the same entries with esOk, whatever
    // the path, extension or budget, so an empty Asked means SearchMetaData stopped before reading
    // the file.
    TMetaDataResult GetMetaData(const std::u16string& Path, std::u16string_view,
                                const TExtractBudget&) override {
        Asked.push_back(Path);
        return {FEntries, esOk};
    }
    std::vector<std::u16string> Asked;

private:
    TMetaDataEntries FEntries;
};

// Each TickCount call adds Step to Now and returns the new value, so readings climb by Step per
// call (Step 2000 gives 2000, 4000, ...); Now is mutable because TickCount is const.
class TManualClock : public IClock {
public:
    std::uint64_t TickCount() const override { return Now += Step; }
    mutable std::uint64_t Now = 0;
    std::uint64_t Step = 0;
};

// Builds an engine with default match options; with Ignore left empty only the search terms can
// decide.
TSearchEngine Engine(std::vector<std::u16string> Terms, std::vector<std::u16string> Ignore = {}) {
    return TSearchEngine(Terms, Ignore, TMatchOptions{});
}

// Three entries in a fixed order, so a test can match the first one while a later one holds an
// ignore term.
const TMetaDataEntries Song = {
    {u"Title", u"Harbour Lights"}, {u"Artist", u"[\"The Gulls\"]"}, {u"Year", u"1999"}};

// Each listed extension is accepted and each other one refused; "JPG" being refused shows the
// check is case-sensitive, so callers must pass the extension as found. A png whose entry would
// match the term still ends with no decision, and the empty Asked list proves the source was never
// consulted.
TEST(MetadataSearch, OnlyTheTwelveExtensionsAreSearched) {
    for (const char* ext :
         {"mp3", "wav", "flac", "mp4", "avi", "mkv", "wmv", "webp", "webm", "doc", "jpg", "jpeg"})
        EXPECT_TRUE(IsMetaDataExtension(Utf8ToUtf16(ext))) << ext;
    for (const char* ext : {"png", "docx", "JPG", "", "ogg", "mov", "txt"})
        EXPECT_FALSE(IsMetaDataExtension(Utf8ToUtf16(ext))) << ext;

    TFakeSource source(TMetaDataEntries{{u"Title", u"harbour"}});
    auto engine = Engine({u"harbour"});
    const auto out =
        SearchMetaData(engine, u"C:\\Photos\\img1.png", u"png", TExtractBudget::Unlimited(), source);
    EXPECT_EQ(out.Decision, mdNoDecision);
    EXPECT_TRUE(source.Asked.empty());
}

TEST(MetadataSearch, AMatchingValueIsReportedAsPathAndValue) {
    // The value carries spaces at both ends and the path a leading space; the expectations show
    // both trimmed in the result, and the lower-case term "80d" finding "80D" under default
    // options.
    TFakeSource source({{u"Camera Manufacturer", u"Canon"}, {u"Camera Model", u"  Canon EOS 80D "}});
    auto engine = Engine({u"80d"});
    const auto out =
        SearchMetaData(engine, u" C:\\Photos\\img1.jpg", u"jpg", TExtractBudget::Unlimited(), source);
    ASSERT_EQ(out.Decision, mdMatched);
    EXPECT_EQ(out.Path, u"C:\\Photos\\img1.jpg");
    EXPECT_EQ(out.PropertyName, u"Camera Model");
    // The report is the path, " => " and the shown value.
    EXPECT_EQ(MetaDataResultText(out), u"C:\\Photos\\img1.jpg => Canon EOS 80D");
}

TEST(MetadataSearch, AnIgnoreTermInAnyValueSkipsTheFile) {
    // The title matches a search term, but the artist, later in the list, an ignore term.
    TFakeSource source(Song);
    auto engine = Engine({u"harbour"}, {u"gulls"});
    EXPECT_EQ(SearchMetaData(engine, u"/m/a.mp3", u"mp3", TExtractBudget::Unlimited(), source).Decision,
              mdIgnored);
    // Neither a search nor an ignore term appears in any value, so the file gets no decision.
    auto plain = Engine({u"nothing here"});
    EXPECT_EQ(SearchMetaData(plain, u"/m/a.mp3", u"mp3", TExtractBudget::Unlimited(), source).Decision,
              mdNoDecision);
}

// The first value is a local file time and the second an I8 number, both turned to text by
// PropValueToText before the search; a term written as either text matches it.
TEST(MetadataSearch, DatesAndUnsupportedTypesMatchAsTheirTexts) {
    TFakeSource source(
        {{u"{14B81DA1-0135-4D31-96D9-6CBFC9671A99}/36867", PropValueToText([] {
              auto v = TPropValue::Number(ptFileTime, PartsToFileTime({2023, 11, 28, 14, 5, 0}));
              v.LocalTime = true;
              return v;
          }())},
         {u"{00000000-0000-0000-0000-000000000000}/9", PropValueToText(TPropValue::Number(ptI8, 1))}});
    auto byDate = Engine({u"2023-11-28 14:05:00"});
    auto out = SearchMetaData(byDate, u"/p/a.jpg", u"jpg", TExtractBudget::Unlimited(), source);
    ASSERT_EQ(out.Decision, mdMatched);
    EXPECT_EQ(out.Value, u"2023-11-28 14:05:00");
    auto byType = Engine({u"UNSUPPORTED_TYPE(20)"});
    out = SearchMetaData(byType, u"/p/a.jpg", u"jpg", TExtractBudget::Unlimited(), source);
    ASSERT_EQ(out.Decision, mdMatched);
    EXPECT_EQ(out.Value, u"UNSUPPORTED_TYPE(20)");
}

TEST(MetadataSearch, ControlCharactersAreBlankedInTheReportNotInTheMatch) {
    // A search term that spans the line break only matches the value as read.
    TFakeSource source(TMetaDataEntries{{u"Lyrics", u"first line\r\nsecond\tline\x01"}});
    // The term between slashes spells the CR LF pair, so it can only match the raw value, where
    // the line break is still present.
    auto engine = Engine({u"/line\\r\\nsecond/"});
    const auto out = SearchMetaData(engine, u"/m/b.mp3", u"mp3", TExtractBudget::Unlimited(), source);
    ASSERT_EQ(out.Decision, mdMatched);
    // In the shown value CR, LF and tab each became a space, giving two spaces after "first line",
    // and the trailing \x01 does not appear.
    EXPECT_EQ(out.Value, u"first line  second line");
    // The literal is split because a hex escape takes every following hex digit, and "\x7Fb" would
    // be read as one character; here the DEL between a and b shows as a space and the characters
    // at both ends vanish.
    EXPECT_EQ(ShownMetaDataValue(u"\u2028a\x7F"
                                 u"b\n"),
              u"a b");
}

TEST(MetadataSearch, StopAndTimeLimitsEndWithoutADecision) {
    TFakeSource source(Song);
    auto engine = Engine({u"harbour"});
    {
        TStopToken stop;
        // The stop is requested before the search starts, so the budget is already spent when the
        // file is reached.
        stop.Request(scUser);
        const TExtractBudget b(stop, TSearchLimits{}, SteadyClock(), SteadyClock().TickCount());
        const auto out = SearchMetaData(engine, u"/m/a.mp3", u"mp3", b, source);
        EXPECT_EQ(out.Decision, mdNoDecision);
        EXPECT_EQ(out.Status, esStopped);
        EXPECT_TRUE(source.Asked.empty()); // the file is not even opened
    }
    {
        // Each clock reading moves two seconds on: the per-file limit of one second runs out
        // before the first value is tested.
        TStopToken stop;
        TSearchLimits limits;
        limits.MaxSecondsPerFile = 1;
        TManualClock clock;
        // Start time is 0 and the first reading is already 2000, beyond the limit of 1000 that one
        // second makes in this clock's units.
        clock.Step = 2000;
        const TExtractBudget b(stop, limits, clock, 0);
        const auto out = SearchMetaData(engine, u"/m/a.mp3", u"mp3", b, source);
        EXPECT_EQ(out.Decision, mdNoDecision);
        EXPECT_EQ(out.Status, esTimeLimit);
    }
    {
        TStopToken stop;
        TSearchLimits limits;
        limits.MaxSearchSeconds = -1; // the search's time is already up
        // The search started now, so a negative search limit is exceeded at the first check.
        const TExtractBudget b(stop, limits, SteadyClock(), SteadyClock().TickCount());
        EXPECT_EQ(SearchMetaData(engine, u"/m/a.mp3", u"mp3", b, source).Status, esTimeLimit);
    }
}

// The portable source over real files of every supported type in a folder.
TEST(MetadataSearch, ReaderSourceFindsEachTypeOnDisk) {
    BuildPropertyNames();
    TTempFolder dir;
    // Each row gives a file name, its bytes, a term found in its metadata and the text the report
    // must show.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Term;
        const char* Shown;
    } files[] = {
        {"img1.jpg", Jpeg(Tiff({Ascii(0x0110, "Canon EOS 80D")})), "canon", "Canon EOS 80D"},
        {"pic.webp", WebP(Tiff({Ascii(0x010F, "Nikon")})), "nikon", "Nikon"},
        {"song.mp3", Id3Tag(3, Id3Frame(3, "TIT2", Id3Text("Blue Harbour"))) + Mp3Frames(), "harbour",
         "Blue Harbour"},
        {"song.flac", Flac({"ALBUM=Quiet Rooms"}), "quiet", "Quiet Rooms"},
        {"voice.wav", RiffInfo("WAVE", {{"ICMT", "recorded at noon"}}), "noon", "recorded at noon"},
        {"clip.avi", RiffInfo("AVI ", {{"INAM", "Avi Clip"}}), "avi clip", "Avi Clip"},
        {"clip.mp4", Mp4(Mp4Text("\xA9nam", "Phone Video"), true), "phone", "Phone Video"},
        {"film.mkv", Matroska("matroska", "Long Film", ""), "long film", "Long Film"},
        {"talk.webm", Matroska("webm", "", MkvSimpleTag("ARTIST", "Speaker")), "speaker", "[\"Speaker\"]"},
        {"old.wmv", Asf("", "", "Broadcaster", "", {}), "broadcaster", "Broadcaster"},
        {"memo.doc", Doc({{3, 30, "Quarterly numbers"}}), "quarterly", "Quarterly numbers"},
    };
    for (const auto& f : files) {
        // Binary mode keeps the bytes unchanged; the temporary stream is flushed and closed at the
        // end of the statement, before any reading.
        std::ofstream(dir.Path() / f.Name, std::ios::binary) << f.Bytes;
    }
    TReaderMetaDataSource source;
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        auto engine = Engine({Utf8ToUtf16(f.Term)});
        const std::u16string path = dir.U16(f.Name);
        const std::string name = f.Name;
        // The extension is the text after the last dot: "song.mp3" gives "mp3".
        const std::u16string ext = Utf8ToUtf16(name.substr(name.rfind('.') + 1));
        const auto out = SearchMetaData(engine, path, ext, TExtractBudget::Unlimited(), source);
        ASSERT_EQ(out.Decision, mdMatched);
        // The webm artist, a simple tag, is shown as ["Speaker"], while the Matroska title is
        // shown as plain text.
        EXPECT_EQ(out.Value, Utf8ToUtf16(f.Shown));
        EXPECT_EQ(MetaDataResultText(out), path + u" => " + Utf8ToUtf16(f.Shown));
    }
    // A file that cannot be opened has no properties.
    auto engine = Engine({u"x"});
    // The file was never written, so opening it fails: status esUnreadable and no decision.
    const auto out =
        SearchMetaData(engine, dir.U16("missing.mp3"), u"mp3", TExtractBudget::Unlimited(), source);
    EXPECT_EQ(out.Decision, mdNoDecision);
    EXPECT_EQ(out.Status, esUnreadable);
}

} // namespace
