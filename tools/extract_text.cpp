// Prints the text the PDF, Word, Excel, PowerPoint, Outlook or zip-document extractor finds in each file
// named on the command line, as UTF-8, one file after another separated by a form feed. Used by
// tools/extract_recall.py.
#include "core/CaseFolding.h"
#include "extract/ExcelText.h"
#include "extract/ExtractBudget.h"
#include "extract/OutlookText.h"
#include "extract/PowerPointText.h"
#include "extract/WordText.h"
#include "extract/ZipDocuments.h"
#include "extract/ZipReader.h"
#include "extract/office/PresentationText.h"
#include "extract/office/SpreadsheetText.h"
#include "extract/pdf/PdfText.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string Extension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace

int main(int argc, char** argv) {
    const kw::TExtractBudget budget = kw::TExtractBudget::Unlimited();
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::u16string p = kw::Utf8ToUtf16(path);
        const std::string ext = Extension(path);
        std::u16string text;
        if (ext == "doc")
            text = kw::DocText(p, budget).Text;
        else if (ext == "xls" || ext == "xlt")
            text = kw::XlsText(p, budget).Text;
        else if (ext == "xlsx" || ext == "xlsm" || ext == "xltx")
            text = kw::XlsxText(p, budget).Text;
        else if (ext == "pptx" || ext == "ppsx" || ext == "potx")
            text = kw::PptxText(p, budget).Text;
        else if (ext == "ppt" || ext == "pps" || ext == "pot")
            text = kw::PptText(p, budget).Text;
        else if (ext == "msg") {
            text = kw::MsgText(p, budget).Text;
            // Attachment names are listed apart by the search; here they follow the text.
            for (const auto& name : kw::MsgAttachmentNames(p, budget).Names)
                text += name + u"\n";
        } else if (ext == "docx" || ext == "odt" || ext == "ott" || ext == "epub") {
            // Templates (.ott) are OpenDocument text under another name.
            kw::TZipReader zip(budget);
            if (zip.Open(p))
                text = ext == "epub" ? kw::EpubTextFromZip(zip, budget).Text
                                     : kw::OfficeTextFromZip(zip, budget).Text;
        } else
            text = kw::PdfText(p, budget).Text;
        const std::string u = kw::Utf16ToUtf8(text);
        std::fwrite(u.data(), 1, u.size(), stdout);
        std::fputs("\f", stdout);
    }
    return 0;
}
