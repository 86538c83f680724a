// Prints the text the PDF or Word extractor finds in each file named on the command line, as
// UTF-8, one file after another separated by a form feed. Used by tools/extract_recall.py.
#include "core/CaseFolding.h"
#include "extract/ExtractBudget.h"
#include "extract/WordText.h"
#include "extract/pdf/PdfText.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const kw::TExtractBudget budget = kw::TExtractBudget::Unlimited();
    for (int i = 1; i < argc; ++i) {
        std::string path = argv[i];
        std::u16string p = kw::Utf8ToUtf16(path);
        bool doc = path.size() > 4 &&
                   (path.substr(path.size() - 4) == ".doc" || path.substr(path.size() - 4) == ".DOC");
        std::u16string text = doc ? kw::DocText(p, budget).Text : kw::PdfText(p, budget).Text;
        std::string u = kw::Utf16ToUtf8(text);
        std::fwrite(u.data(), 1, u.size(), stdout);
        std::fputs("\f", stdout);
    }
    return 0;
}
