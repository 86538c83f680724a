// The file-system walker over an in-memory tree: what it reports, what it enters, and when it stops.
#include "MemoryTree.h"

#include "core/SearchTypes.h"
#include "walkers/FileSystemWalker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kw {
namespace {

using test::TMemoryTree;
using test::TRecordingHost;

// Each walk builds a fresh worker over the in-memory tree; the host's message list is kept between
// walks, so tests that walk twice clear it themselves.
class FileSystemWalker : public ::testing::Test {
protected:
    void SetUp() override {
        // Limits are given when the context is made, which is why SetLimits replaces the whole
        // context.
        Params.Context = std::make_shared<TSearchContext>(1, TSearchLimits{}, TMatchOptions{});
        // The start path has no trailing backslash, yet the expected results and log lines show it
        // as c:\data\.
        Params.Path = u"c:\\data";
        Params.Target = TSearchObjects{soFile, soFolder};
        Params.SearchPatterns = {u"hit"};
    }
    void SetLimits(const TSearchLimits& Limits) {
        Params.Context = std::make_shared<TSearchContext>(1, Limits, TMatchOptions{});
    }
    std::vector<std::u16string> Walk() {
        // RunHere runs the walk on the calling thread, so every message is posted before Texts
        // reads them; the results are sorted so the comparison does not depend on the order they
        // were posted in.
        TSearchThreadFS worker(Host, Tree, Params);
        worker.RunHere();
        auto r = Host.Texts(smResult);
        std::sort(r.begin(), r.end());
        return r;
    }
    TMemoryTree Tree;
    TRecordingHost Host;
    TSearchThreadParams Params;
};

using Texts = std::vector<std::u16string>;

TEST_F(FileSystemWalker, ReportsFoldersAndFilesAndSkipsReparsePoints) {
    Tree.AddFolder(u"c:\\data\\hit folder");
    Tree.AddFile(u"c:\\data\\hit folder\\inner hit.txt");
    Tree.AddFile(u"c:\\data\\other.txt");
    // Neither the reparse-point folder, the file behind it nor the reparse-point file is reported,
    // although all three names hold the pattern.
    Tree.AddFolder(u"c:\\data\\hit junction", kwAttrReparsePoint);
    Tree.AddFile(u"c:\\data\\hit junction\\behind hit.txt");
    Tree.AddFile(u"c:\\data\\hit link.txt", 5, kwAttrReparsePoint);
    EXPECT_EQ(Walk(), (Texts{u"c:\\data\\hit folder\\", u"c:\\data\\hit folder\\inner hit.txt"}));
    // The start and end lines frame the walk and the end message comes last.
    EXPECT_EQ(Host.Texts(smLog), (Texts{u"<start> c:\\data\\", u"<end> c:\\data\\"}));
    ASSERT_FALSE(Host.Messages.empty());
    EXPECT_EQ(Host.Messages.back().Kind, smThreadEnd);
    EXPECT_EQ(Host.Messages.back().Text, u"c:\\data\\");
    // Count sums the counts the DirsDone messages carry, not the number of messages.
    EXPECT_EQ(Host.Count(smDirsDone), 2u) << "c:\\data\\ and its one real subfolder";
    std::uint64_t recorded = 0;
    EXPECT_TRUE(Params.Context->PathCounts().Find(u"c:\\data\\", recorded));
    EXPECT_EQ(recorded, 2u);
}

TEST_F(FileSystemWalker, DepthLimits) {
    // A chain of 70 folders with one matching file in each.
    std::u16string path = u"c:\\data\\";
    // Level i holds hit.txt and then a folder d plus the letters for i%26 and i/26, e.g. i=27
    // gives dbb, so all 70 folder names differ.
    for (int i = 0; i < 70; ++i) {
        Tree.AddFile(path + u"hit.txt");
        path += u"d" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u"\\";
        Tree.AddFolder(path);
    }
    Params.Target = TSearchObjects{soFile};
    Params.SearchDepth = 0;
    EXPECT_EQ(Walk(), (Texts{u"c:\\data\\hit.txt"})) << "depth 0 lists its own folder only";
    Host.Messages.clear();
    Params.SearchDepth = 100;
    // Even with SearchDepth 100 the walk stops after level 66, so 67 of the 70 files are found.
    EXPECT_EQ(Walk().size(), 67u) << "levels 0 to 66 are entered, never deeper";
}

TEST_F(FileSystemWalker, RepetitionTestAndAdmission) {
    Params.SkipPaths = {u"C:\\Data\\Skipped", u"hkey_current_user\\software\\"};
    // CanEnterPath is called directly with a path, its depth, and whether to record the path in
    // the ring of walked folders.
    TSearchThreadFS worker(Host, Tree, Params);
    struct Row {
        const char* Label;
        std::u16string Path;
        int Depth;
        bool Expected;
    } rows[] = {
        {"four repeats at level 4", u"c:\\data\\abc\\abc\\abc\\abc\\", 4, false},
        {"three repeats at level 3", u"c:\\data\\abc\\abc\\abc\\", 3, true},
        {"one-character names are exempt", u"c:\\data\\x\\x\\x\\x\\", 4, true},
        {"different names", u"c:\\data\\abc\\abd\\abc\\abc\\", 4, true},
        {"outside the unit", u"c:\\other\\", 1, false},
        {"skip path, any case", u"c:\\DATA\\skipped\\", 1, false},
        {"below a skip path is reached only through it", u"c:\\data\\skippedx\\", 1, true},
        {"deeper than the search depth", u"c:\\data\\a\\", 100, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Label);
        EXPECT_EQ(worker.CanEnterPath(r.Path, r.Depth, false), r.Expected);
    }
    // The ring lets a folder be walked once only.
    EXPECT_TRUE(worker.CanEnterPath(u"c:\\data\\again\\", 1, true));
    // Once recorded, the same folder in another case is refused, so the ring compares without
    // case.
    EXPECT_FALSE(worker.CanEnterPath(u"C:\\Data\\Again\\", 1, true));
}

TEST_F(FileSystemWalker, IgnoreTermCutsSubtreeOnlyWhenFoldersAreSearched) {
    Tree.AddFile(u"c:\\data\\temp\\hit.txt");
    Tree.AddFile(u"c:\\data\\keep\\hit.txt");
    Params.IgnorePatterns = {u"temp"};
    // With folders searched, the temp folder matches the ignore term and nothing under it is
    // walked; with files only, the folder is entered and its hit.txt, whose own name lacks temp,
    // is reported.
    EXPECT_EQ(Walk(), (Texts{u"c:\\data\\keep\\hit.txt"}));
    Host.Messages.clear();
    Params.Target = TSearchObjects{soFile};
    EXPECT_EQ(Walk(), (Texts{u"c:\\data\\keep\\hit.txt", u"c:\\data\\temp\\hit.txt"}));
}

TEST_F(FileSystemWalker, UnitMatchingAnIgnoreTermPostsOnlyItsEnd) {
    // The start folder itself matches *temp*, so the walk posts no log line and no result, only
    // the thread end.
    Params.Path = u"c:\\users\\temp\\";
    Params.IgnorePatterns = {u"*temp*"};
    Tree.AddFile(u"c:\\users\\temp\\hit.txt");
    EXPECT_TRUE(Walk().empty());
    EXPECT_TRUE(Host.Texts(smLog).empty());
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0].Kind, smThreadEnd);
}

TEST_F(FileSystemWalker, ExtensionAndSizeFilters) {
    Tree.AddFile(u"c:\\data\\hit small.txt", 10);
    Tree.AddFile(u"c:\\data\\hit mid.log", 100);
    Tree.AddFile(u"c:\\data\\hit big.txt", 1000);
    Tree.AddFile(u"c:\\data\\.profile hit", 1000);
    Params.Target = TSearchObjects{soFile};
    // With txt only the two .txt files pass; .profile hit has no extension because its only dot
    // leads the name.
    Params.FileExts = u"txt";
    EXPECT_EQ(Walk(), (Texts{u"c:\\data\\hit big.txt", u"c:\\data\\hit small.txt"}));
    Host.Messages.clear();
    Params.FileExts = u"*";
    // Strictly bigger than 100: both 1000-byte files pass and the 100-byte one does not; with *
    // any extension passes, including none.
    Params.FileSearchMode = fsmOnlyBigger;
    Params.FileSearchSize = 100;
    EXPECT_EQ(Walk(), (Texts{u"c:\\data\\.profile hit", u"c:\\data\\hit big.txt"}));
    Host.Messages.clear();
    Params.FileSearchMode = fsmOnlyEqual;
    EXPECT_EQ(Walk(), (Texts{u"c:\\data\\hit mid.log"}));

    // The list may hold several extensions separated by a comma and a space; the extension found
    // comes back in lower case, LOG giving log.
    Params.FileExts = u"txt, log";
    TSearchThreadFS worker(Host, Tree, Params);
    std::u16string ext;
    EXPECT_FALSE(worker.MatchesExtFilter(u".profile", ext)) << "a leading dot is no extension";
    EXPECT_EQ(ext, u"");
    EXPECT_TRUE(worker.MatchesExtFilter(u"Report.LOG", ext));
    EXPECT_EQ(ext, u"log");
}

TEST_F(FileSystemWalker, NoResultAfterTheTimeLimit) {
    for (int i = 0; i < 50; ++i)
        Tree.AddFile(u"c:\\data\\hit" + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u".txt");
    TSearchLimits limits;
    limits.MaxSearchSeconds = 1;
    SetLimits(limits);
    // With one second allowed and every sleep moving the manual clock on by at least 100 ms, only
    // a few sleeps fit, so fewer than 20 of the 50 files are reported, yet the end message still
    // comes last.
    Host.SleepExtra = 100; // every yield costs 100 ms of the manual clock
    const std::size_t found = Walk().size();
    EXPECT_GT(found, 0u);
    EXPECT_LT(found, 20u);
    EXPECT_EQ(Host.Messages.back().Kind, smThreadEnd);
}

TEST_F(FileSystemWalker, StopCodeEndsTheWalkButNotTheEndMessage) {
    Tree.AddFile(u"c:\\data\\hit.txt");
    // A stop requested before the walk keeps it from listing any folder (Listings stays 0), while
    // the thread end is still posted.
    Params.Context->Stop().Request(scUser);
    EXPECT_TRUE(Walk().empty());
    EXPECT_EQ(Host.Messages.back().Kind, smThreadEnd);
    EXPECT_EQ(Tree.Listings, 0);
}

} // namespace
} // namespace kw
