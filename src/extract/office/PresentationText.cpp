// Presentations as text. The zip order of the slide parts says nothing about the slide order,
// and slide file names keep their number when slides are moved: only the presentation's slide
// list, through its relationships, gives the order the user sees.
#include "extract/office/PresentationText.h"

#include "extract/ZipReader.h"
#include "extract/office/OpcPackage.h"
#include "extract/office/XmlScan.h"

namespace kw {

namespace {

constexpr unsigned PollEvery = 4096;

// The text of a DrawingML part: text runs (<a:t>) joined, a line per paragraph (table cells hold
// paragraphs too, so each cell comes on a line of its own).
void AppendDrawingText(std::u16string_view Xml, std::u16string& Out, const TExtractBudget& Budget) {
    TXmlScanner scan(Xml);
    TXmlToken t;
    bool inText = false, lineStarted = false;
    auto endLine = [&] {
        if (lineStarted) Out += u'\n';
        lineStarted = false;
    };
    for (unsigned step = 1; scan.Next(t); ++step) {
        if (step % PollEvery == 0 && Budget.Exhausted()) break;
        if (t.Kind == xtText) {
            if (!inText) continue;
            const size_t before = Out.size();
            AppendXmlText(t, Out);
            lineStarted = lineStarted || Out.size() != before;
            continue;
        }
        const bool open = t.Kind == xtStart && !t.SelfClosing;
        if (t.Name == u"t") {
            inText = open;
        } else if (t.Kind == xtEnd && (t.Name == u"p" || t.Name == u"tr")) {
            endLine();
        } else if (t.Name == u"br" && t.Kind == xtStart) {
            endLine();
        }
    }
    endLine();
}

// Slide parts in presentation order.
std::vector<std::u16string> SlideParts(std::u16string_view Xml, const std::vector<TOpcRelationship>& Rels) {
    std::vector<std::u16string> r;
    TXmlScanner scan(Xml);
    TXmlToken t;
    while (scan.Next(t)) {
        if (t.Kind != xtStart || t.Name != u"sldId") continue;
        const std::u16string id = XmlAttribute(t.Attrs, u"id", true);
        for (const auto& rel : Rels)
            if (rel.Id == id && IsRelationshipType(rel, u"slide")) {
                r.push_back(rel.Target);
                break;
            }
    }
    return r;
}

} // namespace

TExtractText PptxTextFromZip(TZipReader& Zip, const TExtractBudget& Budget) {
    TOpcPackage package(Zip, Budget);
    TExtractText r;
    const std::u16string presentation = package.MainPart(u"ppt/presentation.xml");
    std::u16string xml;
    if (!package.ReadPart(presentation, xml)) {
        r.Status = package.EndStatus();
        return r;
    }
    std::uint32_t number = 0;
    for (const std::u16string& slide : SlideParts(xml, package.Relationships(presentation))) {
        if (Budget.Exhausted()) break;
        if (r.Text.size() > Budget.MaxSizeDoc()) {
            r.Status = esTooLarge;
            return r;
        }
        r.Units.push_back({r.Text.size(), hpSlide, ++number, {}});
        if (!package.ReadPart(slide, xml)) continue;
        AppendDrawingText(xml, r.Text, Budget);
        std::u16string notes;
        for (const auto& rel : package.Relationships(slide)) {
            if (IsRelationshipType(rel, u"diagramData") && package.ReadPart(rel.Target, xml))
                AppendDrawingText(xml, r.Text, Budget);
            else if (IsRelationshipType(rel, u"notesSlide") && notes.empty())
                notes = rel.Target;
        }
        if (!notes.empty() && package.ReadPart(notes, xml)) AppendDrawingText(xml, r.Text, Budget);
        r.Text += u'\n';
    }
    r.Status = package.EndStatus();
    return r;
}

TExtractText PptxText(const std::u16string& Path, const TExtractBudget& Budget) {
    try {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        TZipReader zip(Budget);
        if (!zip.Open(Path)) return {{}, zip.Status() != esOk ? zip.Status() : esNotThisFormat};
        return PptxTextFromZip(zip, Budget);
    } catch (...) {
        return {{}, esUnreadable};
    }
}

} // namespace kw
