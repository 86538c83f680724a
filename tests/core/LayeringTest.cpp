// The folders are layers: a file may include its own folder and the folders below it, never one
// above. This reads every source file's includes and names each one that points upwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What each folder may include besides itself.
const std::map<std::string, std::set<std::string>>& Allowed() {
    // The set of folders that config may include: core and matching.
    static const std::set<std::string> base{"core", "matching"};
    // Keys are top-level folders under src; values are the folders each may include besides
    // itself. A folder missing from this table is reported as a fault for every file in it.
    static const std::map<std::string, std::set<std::string>> table{
        {"core", {}},
        {"matching", {"core"}},
        {"extract", {"core", "matching"}},
        {"walkers", {"core", "matching", "extract"}},
        {"config", base},
        {"i18n", {"core", "matching", "config"}},
        {"search", {"core", "matching", "extract", "walkers", "config", "i18n"}},
        {"results", {"core", "matching", "extract", "walkers", "config", "i18n", "search"}},
        {"services", {"core", "matching", "config", "i18n"}},
        {"platform",
         {"core", "matching", "extract", "walkers", "config", "i18n", "search", "results", "services"}},
        {"ui",
         {"core", "matching", "extract", "walkers", "config", "i18n", "search", "results", "services",
          "platform"}},
        {"app",
         {"core", "matching", "extract", "walkers", "config", "i18n", "search", "results", "services",
          "platform", "ui"}},
    };
    return table;
}

// Returns the first component of the relative path, e.g. "search/Foo.cpp" gives "search"; an empty
// path gives an empty string.
std::string TopFolder(const fs::path& Relative) {
    // A file lying directly in src gets its own file name here, which is not a key of the table,
    // so it is reported as having no place.
    return Relative.begin() == Relative.end() ? std::string() : Relative.begin()->string();
}

TEST(Layering, NoFileIncludesAFolderAboveItsOwn) {
    const fs::path src = fs::path(KW_SOURCE_DIR) / "src";
    // Captures the text between the opening quote and the first slash, so only quoted includes
    // with a folder count. For example "core/TextCompare.h" gives "core", while angle-bracket
    // includes and bare names are skipped. A "../" include captures "..", which no folder allows.
    const std::regex include(R"re(^\s*#\s*include\s*"([^"/]+)/)re");
    std::vector<std::string> faults;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        // Only headers, sources and .inc files are read.
        if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
        ++files;
        const fs::path rel = fs::relative(entry.path(), src);
        const std::string own = TopFolder(rel);
        const auto allowed = Allowed().find(own);
        if (allowed == Allowed().end()) {
            faults.push_back(rel.generic_string() + ": folder '" + own + "' has no place in the layers");
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        // Lines are counted from 1 so each fault names the line of the offending include.
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1];
            if (target == own || allowed->second.count(target)) continue;
            faults.push_back(rel.generic_string() + ":" + std::to_string(n) + " includes " + target + "/");
        }
    }
    // If no file was read, the search root was wrong and an empty fault list would mean nothing.
    EXPECT_GT(files, 0u) << "no sources found under " << src;
    // Each fault is its own failure, so one run lists every bad include.
    for (const auto& f : faults)
        ADD_FAILURE() << f;
}

} // namespace
