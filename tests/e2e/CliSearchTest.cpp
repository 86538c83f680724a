// Whole-program tests: kwensa-cli.exe started with exact command lines on a folder tree the test
// creates in a unique temporary folder and removes afterwards.
#include "../extract/MetadataTestWriter.h"
#include "CliRun.h"
#include "core/CaseFolding.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using kw::test::Contains;
using kw::test::Narrow;
using kw::test::RunCli;
using TRun = kw::test::TCliRun;

// Creates a uniquely named temporary tree of small files, with one larger file and a chain three
// levels deep under sub1, and runs the program with exact command lines against it. Each test
// checks the exit status, the names in the rows and the log on standard error. The statuses seen
// here are 0 when rows are found, 1 for no rows, 2 for a refused request and 3 when a limit ends
// the search. Tests that need extra folders (deep, many, meta, deepest) create them under Root and
// remove them themselves, so the shared tree keeps its set-up contents. Names() lower-cases and
// sorts, so order is checked only where a test reads Rows itself.
class CliSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH, tmp);
        Root = std::wstring(tmp) + L"kw_e2e_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
               std::to_wstring(::GetTickCount64()) + L"\\";
        std::filesystem::create_directories(Root);
        // Every file is 10 bytes except alpha_big.log at 5000, which only it can pass through the
        // /Size:>1kb filter.
        Make(L"alpha1.txt", 10);
        Make(L"beta.txt", 10);
        Make(L"alpha_big.log", 5000);
        Make(L"sub1\\alpha2.txt", 10);
        Make(L"sub1\\sub2\\alpha3.txt", 10);
        Make(L"sub1\\sub2\\sub3\\alpha4.txt", 10);
        // The folder alphadir matches by name, while gamma.txt inside it does not contain "alpha".
        Make(L"alphadir\\gamma.txt", 10);
        // skipme is used as an ignore term and excluded is used with /Not, so each takes one alpha
        // file out in its own case.
        Make(L"skipme\\alpha5.txt", 10);
        Make(L"excluded\\alpha6.txt", 10);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    static void Make(const std::wstring& Rel, std::size_t Size) {
        const std::filesystem::path p = Root + Rel;
        std::filesystem::create_directories(p.parent_path());
        // A failed ASSERT returns from Make only, leaving the file missing.
        HANDLE h = ::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::string data(Size, 'x');
        DWORD n = 0;
        ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
        ::CloseHandle(h);
    }
    static std::wstring From() { return L" /From:" + Root; }
    static inline std::wstring Root;
};

using Names = std::vector<std::string>;

TEST_F(CliSearch, FilesByNameWithTheSummary) {
    // Seven files contain "alpha"; beta.txt and gamma.txt do not.
    const TRun r = RunCli(L"\"alpha\" /F" + From());
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_EQ(r.Names(), (Names{"alpha1.txt", "alpha2.txt", "alpha3.txt", "alpha4.txt", "alpha5.txt",
                                "alpha6.txt", "alpha_big.log"}));
    for (const char* line :
         {"Search started!", "Search completed!", "Analyzed:", " > Folders: 7", " > Registry keys: 0",
          " > Files: 7", " > Total: 7", "Search performance:", " > Total search time: "})
        EXPECT_TRUE(Contains(r.Err, line)) << line << "\n" << r.Err;
}

TEST_F(CliSearch, FoldersOnlyAndTsv) {
    // /D restricts to folders, and alphadir is the only folder named with the term, so the output
    // is the header plus one row.
    const TRun r = RunCli(L"--tsv \"alpha\" /D" + From());
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    const auto rows = r.Rows();
    ASSERT_EQ(rows.size(), 2u) << r.Out;
    EXPECT_EQ(rows[0], "ItemTypeStr\tName\tPath\tEntryValue\tSize\tHit");
    // rfind at position 0 is a starts-with test: the row opens with the type and the name.
    EXPECT_TRUE(rows[1].rfind("Folder\talphadir\t", 0) == 0) << rows[1];
}

TEST_F(CliSearch, DepthExcludesAndIgnoreTerms) {
    struct Row {
        const char* Label;
        std::wstring Args;
        Names Expected;
    } rows[] = {
        {"depth 1",
         L"--depth=1 \"alpha\" /F" + From(),
         {"alpha1.txt", "alpha2.txt", "alpha5.txt", "alpha6.txt", "alpha_big.log"}},
        {"exclude",
         L"\"alpha\" /F" + From() + L" /Not:" + Root + L"excluded",
         {"alpha1.txt", "alpha2.txt", "alpha3.txt", "alpha4.txt", "alpha5.txt", "alpha_big.log"}},
        {"ignore term cuts the subtree when folders are searched",
         L"\"alpha|gamma\" \"skipme\" /FD" + From(),
         {"alpha1.txt", "alpha2.txt", "alpha3.txt", "alpha4.txt", "alpha6.txt", "alpha_big.log", "alphadir",
          "gamma.txt"}},
        {"size filter", L"\"alpha\" /F /Size:>1kb" + From(), {"alpha_big.log"}},
        {"extension filter", L"--ext=log \"a\" /F" + From(), {"alpha_big.log"}},
    };
    // Each row runs on its own, and SCOPED_TRACE names the failing case.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Label);
        const TRun r = RunCli(row.Args);
        EXPECT_EQ(r.Exit, 0u) << r.Err;
        EXPECT_EQ(r.Names(), row.Expected);
    }
}

TEST_F(CliSearch, NoRowsGivesStatusOne) {
    // Status 1 with nothing on standard output is how an empty result is told apart from a
    // refusal.
    const TRun r = RunCli(L"\"nothing-matches-this\" /FD" + From());
    EXPECT_EQ(r.Exit, 1u) << r.Err;
    EXPECT_TRUE(r.Out.empty());
}

TEST_F(CliSearch, ResultAndTimeLimits) {
    // The result limit cuts the output to exactly two rows and ends with status 3 instead of the
    // completion line.
    TRun r = RunCli(L"\"alpha\" /F /max:2" + From());
    EXPECT_EQ(r.Exit, 3u) << r.Err;
    EXPECT_EQ(r.Rows().size(), 2u);
    EXPECT_TRUE(Contains(r.Err, "Maximum search results reached. Stopping search ...")) << r.Err;
    EXPECT_FALSE(Contains(r.Err, "Search completed!"));

    // With a one-second time limit, even this small tree is expected to log the time line and end
    // with status 3.
    r = RunCli(L"\"alpha\" /F /timeout:1" + From());
    EXPECT_EQ(r.Exit, 3u) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "Maximum search time reached. Stopping search ...")) << r.Err;
    EXPECT_FALSE(Contains(r.Err, "Search completed!"));
}

TEST_F(CliSearch, RefusedRequests) {
    struct Row {
        const char* Label;
        std::wstring Args;
        std::string Message;
    } rows[] = {
        {"no search term", L"/F /From:c:\\x", "Please enter at least one search term."},
        {"nested start paths", L"\"alpha\" /F /From:" + Root + L"|" + Root + L"sub1",
         "Error: The search paths are confusing. You have asked to perform a search from \""},
        {"invalid path", L"\"alpha\" /F /From:c:\\a*b", "Invalid path:\nc:\\a*b\\"},
        {"invalid size", L"\"alpha\" /F /Size:abc" + From(), "Please enter a valid file size."},
        {"invalid regular expression", L"\"/a(/\" /F" + From(), "Invalid search term: /a(/"},
        {"registry path for files only", L"\"alpha\" /F /From:HKEY_CURRENT_USER\\Software",
         "Please enter at least one path to search from."},
        {"unknown switch", L"--bogus \"alpha\" /F" + From(), "Unknown switch: --bogus"},
        // A misspelt kind would search less than asked; it is named instead.
        {"unknown content kind", L"\"alpha\" /F /In:zip|mails" + From(),
         "Unknown content type in /In: mails (known: zip, rar, 7z, doc, odt, pdf, epub, mail, txt)"},
    };
    // Every refusal must give status 2, put its message on standard error and leave standard
    // output empty.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Label);
        const TRun r = RunCli(row.Args);
        EXPECT_EQ(r.Exit, 2u) << r.Err;
        EXPECT_TRUE(Contains(r.Err, row.Message)) << r.Err;
        EXPECT_TRUE(r.Out.empty());
    }
}

TEST_F(CliSearch, NoStartPrintsTheForm) {
    // /NOSTART prints the request as key=value lines instead of searching. The ";" between start
    // paths comes back as "|", and --depth appears as depth=7.
    const TRun r = RunCli(L"--depth=7 \"report\" /NOSTART /From:d:\\docs;e:\\archive");
    EXPECT_EQ(r.Exit, 0u);
    for (const char* line :
         {"search=report\n", "from=d:\\docs|e:\\archive\n", "depth=7\n", "files=1\n", "logic=or\n"})
        EXPECT_TRUE(Contains(r.Out, line)) << line << "\n" << r.Out;
}

TEST_F(CliSearch, PathsLongerThanTheClassicLimitAreWalked) {
    std::wstring rel;
    // Each component is 17 + 40 + 1 = 58 characters, so six of them add 348 to Root, well over
    // MAX_PATH.
    for (int i = 0; i < 6; ++i)
        rel += L"long_folder_name_" + std::wstring(40, static_cast<wchar_t>(L'a' + i)) + L"\\";
    const std::wstring full = Root + L"deep\\" + rel;
    ASSERT_GT(full.size(), static_cast<std::size_t>(MAX_PATH));
    std::error_code ec;
    std::filesystem::create_directories(L"\\\\?\\" + full, ec);
    ASSERT_FALSE(ec) << ec.message();
    HANDLE h = ::CreateFileW((L"\\\\?\\" + full + L"omega_deep.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    const TRun r = RunCli(L"\"omega\" /F" + From());
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_EQ(r.Names(), (Names{"omega_deep.txt"}));
    // Removing the deep folder keeps omega_deep.txt out of later searches of Root.
    std::filesystem::remove_all(L"\\\\?\\" + Root + L"deep", ec);
}

// A start path that does not exist is named; when none exists the request is refused, not run.
TEST_F(CliSearch, StartPathsThatDoNotExist) {
    TRun r = RunCli(L"\"alpha\" /F /From:" + Root + L"no_such_folder");
    EXPECT_EQ(r.Exit, 2u) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "None of the start paths exists.")) << r.Err;
    EXPECT_FALSE(Contains(r.Err, "Search completed!"));

    r = RunCli(L"\"alpha\" /F /From:" + Root + L"sub1|" + Root + L"no_such_folder");
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_EQ(r.Names(), (Names{"alpha2.txt", "alpha3.txt", "alpha4.txt"}));
    EXPECT_TRUE(Contains(r.Err, "Start path not found: ")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "no_such_folder")) << r.Err;
}

// Workers are launched at a measured pace; the time limit must hold while hundreds still wait.
TEST_F(CliSearch, TimeLimitHoldsWhileStartPathsAreLaunched) {
    std::wstring from;
    for (int i = 0; i < 300; ++i) {
        const std::wstring dir = Root + L"many\\p" + std::to_wstring(i);
        std::filesystem::create_directories(dir);
        // The 300 empty folders are joined with "|" into one /From value.
        from += (i ? L"|" : L"") + dir;
    }
    const TRun r = RunCli(L"\"alpha\" /F /timeout:1 /From:" + from);
    EXPECT_EQ(r.Exit, 3u) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "Maximum search time reached. Stopping search ...")) << r.Err;
    std::size_t started = 0;
    for (std::size_t at = r.Err.find("Starting to search:"); at != std::string::npos;
         at = r.Err.find("Starting to search:", at + 1))
        ++started;
    // Fewer than half of the 300 start paths may log their start before the one-second limit stops
    // the launching.
    EXPECT_LT(started, 150u) << "launching went on past the time limit";
    std::error_code ec;
    std::filesystem::remove_all(Root + L"many", ec);
}

// Walk limits that cut something say so instead of leaving folders out in silence.
TEST_F(CliSearch, FoldersBeyondTheDeepestLevelAreNamed) {
    // Distinct names, so that the guard against repeating names does not cut the chain first.
    std::wstring dir = Root + L"deepest";
    // The 70 nested levels exceed the 66 the message names, and their distinct names 0 to 69 avoid
    // the repeat guard.
    for (int i = 0; i < 70; ++i)
        dir += L"\\" + std::to_wstring(i);
    std::error_code made;
    std::filesystem::create_directories(L"\\\\?\\" + dir, made);
    ASSERT_FALSE(made) << made.message();
    // Status 1 because the chain holds no alpha file; only the warning about the cut levels is
    // expected.
    const TRun r = RunCli(L"--depth=99 \"alpha\" /F /From:" + Root + L"deepest");
    EXPECT_EQ(r.Exit, 1u) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "Not searched: folders and keys more than 66 levels deep, such as "))
        << r.Err;
    std::error_code ec;
    std::filesystem::remove_all(L"\\\\?\\" + Root + L"deepest", ec);
}

// Under Wine the property store answers "not implemented"; the program's own readers answer
// instead, for every supported type, and each hit shows the file with the value that matched.
TEST_F(CliSearch, MetadataSearchOverEverySupportedType) {
    using namespace kw::test::md;
    // Each entry pairs the bytes written to a file with the expected lower-cased end of its row,
    // "name => matched value".
    const struct {
        const wchar_t* Name;
        std::string Bytes;
        const char* Row; // lower-cased last part of the row
    } files[] = {
        {L"img1.jpg", Jpeg(Tiff({Ascii(0x0110, "Canon EOS 80D kwq")})), "img1.jpg => canon eos 80d kwq"},
        {L"pic.webp", WebP(Tiff({Ascii(0x010F, "Nikon kwq")})), "pic.webp => nikon kwq"},
        {L"song.mp3", Id3Tag(3, Id3Frame(3, "TIT2", Id3Text("Blue Harbour kwq"))) + Mp3Frames(),
         "song.mp3 => blue harbour kwq"},
        {L"song.flac", Flac({"ALBUM=Quiet Rooms kwq"}), "song.flac => quiet rooms kwq"},
        {L"voice.wav", RiffInfo("WAVE", {{"ICMT", "recorded at noon kwq"}}),
         "voice.wav => recorded at noon kwq"},
        {L"clip.avi", RiffInfo("AVI ", {{"INAM", "Avi Clip kwq"}}), "clip.avi => avi clip kwq"},
        {L"clip.mp4", Mp4(Mp4Text("\xA9nam", "Phone Video kwq"), true), "clip.mp4 => phone video kwq"},
        {L"film.mkv", Matroska("matroska", "Long Film kwq", ""), "film.mkv => long film kwq"},
        {L"talk.webm", Matroska("webm", "", MkvSimpleTag("ARTIST", "Speaker kwq")),
         "talk.webm => [\"speaker kwq\"]"},
        {L"photo.jpeg", Jpeg(Tiff({Ascii(0x010F, "Pentax kwq")})), "photo.jpeg => pentax kwq"},
        {L"old.wmv", Asf("", "", "Broadcaster kwq", "", {}), "old.wmv => broadcaster kwq"},
        {L"memo.doc", Doc({{3, 30, "Quarterly numbers kwq"}}), "memo.doc => quarterly numbers kwq"},
    };
    std::filesystem::create_directories(Root + L"meta");
    Names expected;
    for (const auto& f : files) {
        std::ofstream(std::filesystem::path(Root + L"meta\\" + f.Name), std::ios::binary) << f.Bytes;
        expected.push_back(f.Row);
    }
    // A .png carrying JPEG bytes that hold the term is left out of the expected names, so it must
    // produce no row.
    std::ofstream(std::filesystem::path(Root + L"meta\\plain.png"), std::ios::binary)
        << Jpeg(Tiff({Ascii(0x0110, "never read kwq")}));
    std::sort(expected.begin(), expected.end());
    // --metadata with --no-names searches the stored properties instead of the file names.
    const TRun r = RunCli(L"--metadata --no-names \"kwq\" /F /From:" + Root + L"meta");
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_EQ(r.Names(), expected) << r.Out;
    std::error_code ec;
    std::filesystem::remove_all(Root + L"meta", ec);
}

// The result switches: rows sorted after the search, filtered, and exported in each format.
TEST_F(CliSearch, SortedFilteredAndExportedRows) {
    // Rows is read directly because Names() would re-sort them. alpha_big.log comes first because
    // "_" sorts after the digits.
    TRun r = RunCli(L"--sort=name-desc \"alpha\" /F" + From());
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    Names names;
    for (auto row : r.Rows()) {
        std::string n = row.substr(row.rfind('\\') + 1);
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
        names.push_back(n);
    }
    EXPECT_EQ(names, (Names{"alpha_big.log", "alpha6.txt", "alpha5.txt", "alpha4.txt", "alpha3.txt",
                            "alpha2.txt", "alpha1.txt"}));

    // The filter keeps rows that contain either alpha3 or alpha4.
    r = RunCli(L"--filter=alpha3|alpha4 \"alpha\" /F" + From());
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_EQ(r.Names(), (Names{"alpha3.txt", "alpha4.txt"}));

    for (const wchar_t* ext : {L"txt", L"csv", L"html"}) {
        const std::wstring file = Root + L"export." + ext;
        // --quiet keeps standard output empty. The export file's name lacks "alpha1", so a search
        // of Root never lists it.
        r = RunCli(L"--quiet --export=" + file + L" \"alpha1\" /F" + From());
        EXPECT_EQ(r.Exit, 0u) << r.Err;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        std::ifstream in(std::filesystem::path(file), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The file must begin with the UTF-8 byte-order mark EF BB BF.
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 with a byte-order mark";
        EXPECT_NE(text.find("alpha1.txt"), std::string::npos) << text;
        EXPECT_NE(text.find("\r\n"), std::string::npos) << "CR LF line ends";
        in.close();
        // The stream is closed first so that the file can be removed. This remove has no
        // error_code, so a failure throws and fails the test.
        std::filesystem::remove(std::filesystem::path(file));
    }
}

} // namespace
