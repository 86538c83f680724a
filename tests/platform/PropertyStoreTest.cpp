// The Windows metadata source: COM per thread and balanced, and a metadata search over a folder
// of every supported type, which under Wine (no property store) our readers must answer.
#include <gtest/gtest.h>

#include "../extract/MetadataTestWriter.h"
#include "core/CaseFolding.h"
#include "extract/metadata/PropertyNames.h"
#include "matching/SearchEngine.h"
#include "platform/win32/PropertyStore.h"

#include <windows.h>

#include <objbase.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

using namespace kw;
using namespace kw::test::md;
namespace fs = std::filesystem;

namespace {

class TTempDir {
public:
    TTempDir() {
        std::random_device rd;
        FPath = fs::temp_directory_path() / ("kwtest_props_" + std::to_string(rd()));
        fs::create_directories(FPath);
    }
    ~TTempDir() {
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

TEST(PropertyStore, ComIsInitialisedPerThreadAndBalanced) {
    std::thread([] {
        {
            TComThreadScope outer;
            EXPECT_TRUE(outer.Initialised());
            TComThreadScope inner; // S_FALSE, still to be balanced
            EXPECT_TRUE(inner.Initialised());
            TPropertyStoreMetaDataSource source; // a worker's source inside
        }
        // Everything was undone: the thread may now join the other apartment kind.
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_EQ(hr, S_OK);
        if (SUCCEEDED(hr)) CoUninitialize();
    }).join();
}

TEST(PropertyStore, ForeignApartmentIsLeftAlone) {
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            TComThreadScope scope; // RPC_E_CHANGED_MODE: not ours
            EXPECT_FALSE(scope.Initialised());
        }
        // Still initialised by its owner: a second initialise of the same kind says S_FALSE.
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_EQ(hr, S_FALSE);
        CoUninitialize();
        CoUninitialize();
    }).join();
}

TEST(PropertyStore, MetadataSearchOverEverySupportedType) {
    BuildPropertyNames();
    TTempDir dir;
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
    for (const auto& f : files)
        std::ofstream(dir.Path() / f.Name, std::ios::binary) << f.Bytes;
    std::ofstream(dir.Path() / "img2.png", std::ios::binary) << "\x89PNG\r\n\x1A\n";

    // Run as a worker does: the source made and used on the worker's own thread.
    std::thread([&] {
        TPropertyStoreMetaDataSource source;
        for (const auto& f : files) {
            SCOPED_TRACE(f.Name);
            TSearchEngine engine({Utf8ToUtf16(f.Term)}, {}, TMatchOptions{});
            const std::u16string path = (dir.Path() / f.Name).u16string();
            const std::string name = f.Name;
            const std::u16string ext = Utf8ToUtf16(name.substr(name.rfind('.') + 1));
            const auto out = SearchMetaData(engine, path, ext, TExtractBudget::Unlimited(), source);
            ASSERT_EQ(out.Decision, mdMatched);
            EXPECT_EQ(MetaDataResultText(out), path + u" => " + Utf8ToUtf16(f.Shown));
        }
        TSearchEngine engine({u"png"}, {}, TMatchOptions{});
        EXPECT_EQ(SearchMetaData(engine, (dir.Path() / "img2.png").u16string(), u"png",
                                 TExtractBudget::Unlimited(), source)
                      .Decision,
                  mdNoDecision);
    }).join();
}

TEST(PropertyStore, FileTimesAreShownInLocalTime) {
    // Noon UTC on 28 November 2023, shown through the system's zone as a local wall-clock time
    // that the system converts back to the same instant.
    const std::int64_t ft = PartsToFileTime({2023, 11, 28, 12, 0, 0});
    const std::u16string text = PropValueToText(TPropValue::Number(ptFileTime, ft), Win32FileTimeToLocal);
    const std::string s = Utf16ToUtf8(text);
    ASSERT_TRUE(std::regex_match(s, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"))) << s;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(std::stoi(s.substr(0, 4)));
    st.wMonth = static_cast<WORD>(std::stoi(s.substr(5, 2)));
    st.wDay = static_cast<WORD>(std::stoi(s.substr(8, 2)));
    st.wHour = static_cast<WORD>(std::stoi(s.substr(11, 2)));
    st.wMinute = static_cast<WORD>(std::stoi(s.substr(14, 2)));
    FILETIME local, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ((static_cast<std::int64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime, ft);
    EXPECT_EQ(PropValueToText(TPropValue::Number(ptFileTime, -1), Win32FileTimeToLocal),
              u"1899-12-30 00:00:00");
}

} // namespace
