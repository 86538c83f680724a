// Prints the names the 7z reader lists for each archive named on the command line, one a line
// (UTF-8), each archive's list ended by a line "\f<status>". With --repeat N every archive is
// listed N times and only the time is printed. Used by tools/measure_7z_listing.py.
#include "core/CaseFolding.h"
#include "extract/ExtractBudget.h"
#include "extract/sevenzip/SevenZipReader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    int first = 1, repeat = 0;
    if (argc > 2 && std::strcmp(argv[1], "--repeat") == 0) {
        repeat = std::atoi(argv[2]);
        first = 3;
    }
    const kw::TExtractBudget budget = kw::TExtractBudget::Unlimited();
    if (repeat > 0) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t names = 0;
        for (int r = 0; r < repeat; ++r)
            for (int i = first; i < argc; ++i)
                names += kw::SevenZipEntryNames(kw::Utf8ToUtf16(argv[i]), budget).Names.size();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.6f %zu\n", s / repeat, names / static_cast<std::size_t>(repeat));
        return 0;
    }
    for (int i = first; i < argc; ++i) {
        const kw::TExtractNames r = kw::SevenZipEntryNames(kw::Utf8ToUtf16(argv[i]), budget);
        for (const auto& n : r.Names)
            std::printf("%s\n", kw::Utf16ToUtf8(n).c_str());
        std::printf("\f%s\n", kw::ExtractStatusName(r.Status));
    }
    return 0;
}
