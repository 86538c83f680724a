// PDF text extraction: pages in reading order, or every text-bearing stream of a file without
// pages, and the clean-up of the text the content streams gave.
#include "extract/pdf/PdfText.h"

#include "extract/ConvertTools.h"
#include "extract/ExtractBudget.h"
#include "extract/pdf/PdfContent.h"
#include "extract/pdf/PdfDocument.h"
#include "extract/pdf/PdfFonts.h"
#include "extract/pdf/PdfPresentationForms.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace kw {

using namespace pdf;

namespace {

// Ligatures, presentation forms and typographic punctuation as a user types them. Units that
// start in In are moved to where they start in the result.
std::u16string Normalise(const std::u16string& In, std::vector<TTextUnit>& Units) {
    std::u16string out;
    out.reserve(In.size());
    std::size_t unit = 0;
    for (std::size_t i = 0; i < In.size(); ++i) {
        for (; unit < Units.size() && Units[unit].Start <= i; ++unit)
            Units[unit].Start = out.size();
        const char16_t c = In[i];
        switch (c) {
        case 0xFB00:
            out += u"ff";
            break;
        case 0xFB01:
            out += u"fi";
            break;
        case 0xFB02:
            out += u"fl";
            break;
        case 0xFB03:
            out += u"ffi";
            break;
        case 0xFB04:
            out += u"ffl";
            break;
        case 0xEA80:
            out += u'o';
            break;
        case 0x2013:
        case 0x2014:
            out += u'-';
            break;
        case 0x2018:
        case 0x2019:
        case 0x201A:
            out += u'\'';
            break;
        case 0x201C:
        case 0x201D:
        case 0x201E:
            out += u'"';
            break;
        default:
            if (!AppendFoldedForm(c, out)) out += c;
        }
    }
    for (; unit < Units.size(); ++unit)
        Units[unit].Start = out.size();
    while (!out.empty() && out.back() == u' ')
        out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && out[lead] == u' ')
        ++lead;
    for (TTextUnit& u : Units)
        u.Start = std::min(u.Start > lead ? u.Start - lead : 0, out.size() - lead);
    return out.substr(lead);
}

// No pages at all (a fragment or a badly damaged file): every stream that is neither a font, an
// image nor a form is read as page content with every font of the file at hand.
void ReadOrphanStreams(TPdfDocument& Doc, TPdfContentReader& Reader) {
    const std::vector<std::uint32_t> nums = Doc.Numbers();
    auto fonts = std::make_shared<TPdfDict>();
    for (std::uint32_t num : nums) {
        const TPdfObjRec* rec = Doc.Find(num);
        if (!rec) continue;
        const TPdfObj& v = rec->Value;
        const TPdfObj& fd = Doc.Get(Doc.Get(v, "Resources"), "Font");
        const TPdfObj& own = Doc.Get(v, "Font");
        for (const TPdfObj* d : {&fd, &own})
            if (d->Is(pkDict))
                for (const auto& kv : *d->Dict)
                    fonts->push_back(kv);
    }
    TPdfObj fontRes;
    fontRes.Kind = pkDict;
    fontRes.Dict = fonts;
    TPdfObj res;
    res.Kind = pkDict;
    res.Dict = std::make_shared<TPdfDict>();
    res.Dict->emplace_back("Font", fontRes);
    for (std::uint32_t num : nums) {
        if (Doc.OutOfTime()) break;
        const TPdfObjRec* rec = Doc.Find(num);
        if (!rec || !rec->HasStream) continue;
        const TPdfObj& v = rec->Value;
        if (v.Get("Type") || v.Get("Subtype") || v.Get("Length1")) continue;
        std::string content = Doc.StreamData(*rec);
        if (content.find("BT") == std::string::npos) continue;
        Reader.RunPage(content, res);
    }
}

} // namespace

TExtractText TParser::decodePDF(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget) {
    TExtractText r;
    const std::string_view data(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    TPdfDocument doc(data, Budget);
    doc.Load();
    if (doc.Empty()) {
        r.Status = doc.Status() != esOk ? doc.Status() : esNotThisFormat;
        return r;
    }
    TPdfFonts fonts(doc);
    TPdfContentReader reader(doc, fonts);
    const std::vector<std::uint32_t> pages = doc.Pages();
    std::uint32_t pageNumber = 0;
    for (std::uint32_t num : pages) {
        if (doc.OutOfTime()) break;
        ++pageNumber;
        const TPdfObjRec* rec = doc.Find(num);
        if (!rec) continue;
        const TPdfObj& page = rec->Value;
        r.Units.push_back({reader.Text().size(), hpPage, pageNumber, {}});
        reader.RunPage(doc.PageContent(page), doc.PageResources(page));
    }
    if (pages.empty()) ReadOrphanStreams(doc, reader);
    // A stop that came after the last poll still wins: the search no longer wants this text.
    if (Budget.Stopped()) doc.Stop(esStopped);
    r.Status = doc.Status();
    if (r.Status != esStopped)
        r.Text = Normalise(reader.Text(), r.Units);
    else
        r.Units.clear();
    return r;
}

TExtractText PdfTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget) {
    try {
        TParser P;
        return P.decodePDF(Bytes, Budget);
    } catch (...) {
        return {{}, esDamaged};
    }
}

TExtractText PdfText(const std::u16string& Path, const TExtractBudget& Budget) {
    try {
        std::vector<std::uint8_t> bytes;
        if (!TConvertTools::ReadFileBytes(Path, Budget.MaxSizeDoc(), bytes)) return {{}, esUnreadable};
        return PdfTextFromBytes(bytes, Budget);
    } catch (...) {
        return {{}, esUnreadable};
    }
}

} // namespace kw
