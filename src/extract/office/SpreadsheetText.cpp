// Workbooks as text, read part by part from the package: the workbook for the sheets and their
// order, the shared strings, then each worksheet and its comments.
#include "extract/office/SpreadsheetText.h"

#include <algorithm>

#include "extract/ZipReader.h"
#include "extract/office/OpcPackage.h"
#include "extract/office/XmlScan.h"

namespace kw {

namespace {

// Tokens between two budget polls; a token is cheap, a poll reads the clock.
constexpr unsigned PollEvery = 4096;

// A cell's text must not break the row/column layout of the output.
void AppendCellText(std::u16string_view Text, std::u16string& Out) {
    for (char16_t c : Text)
        Out += (c == u'\t' || c == u'\r' || c == u'\n') ? u' ' : c;
}

// The text of every string item of the shared-string table, in order. Phonetic runs (<rPh>)
// repeat the reading of East Asian text and are left out.
std::vector<std::u16string> SharedStrings(std::u16string_view Xml, const TExtractBudget& Budget) {
    std::vector<std::u16string> r;
    TXmlScanner scan(Xml);
    TXmlToken t;
    bool inItem = false, inText = false;
    int phonetic = 0;
    for (unsigned step = 1; scan.Next(t); ++step) {
        if (step % PollEvery == 0 && Budget.Exhausted()) break;
        if (t.Kind == xtText) {
            if (inItem && inText && phonetic == 0) AppendXmlText(t, r.back());
            continue;
        }
        const bool start = t.Kind == xtStart;
        if (t.Name == u"si") {
            if (start) r.emplace_back();
            inItem = start && !t.SelfClosing;
        } else if (t.Name == u"t") {
            inText = start && !t.SelfClosing;
        } else if (t.Name == u"rPh") {
            if (!t.SelfClosing) phonetic = std::max(0, phonetic + (start ? 1 : -1));
        }
    }
    return r;
}

struct TCell {
    std::u16string Type; // the "t" attribute: s, inlineStr, str, b, e, n or empty
    std::u16string Value;
    std::u16string Inline;
};

void AppendCell(const TCell& Cell, const std::vector<std::u16string>& Shared, std::u16string& Row,
                bool& RowStarted) {
    std::u16string_view text;
    if (Cell.Type == u"s") {
        // A bad index gives no text; the rest of the sheet is still read.
        size_t index = 0;
        bool ok = !Cell.Value.empty() && Cell.Value.size() < 10;
        for (char16_t c : Cell.Value)
            if (c >= u'0' && c <= u'9')
                index = index * 10 + (c - u'0');
            else if (c != u' ')
                ok = false;
        if (ok && index < Shared.size()) text = Shared[index];
    } else if (Cell.Type == u"inlineStr") {
        text = Cell.Inline;
    } else {
        text = Cell.Value;
    }
    if (text.empty()) return;
    if (RowStarted) Row += u'\t';
    RowStarted = true;
    AppendCellText(text, Row);
}

// One worksheet's rows. Formulas (<f>) are left out: their cached result is the cell's <v>.
void AppendSheet(std::u16string_view Xml, const std::vector<std::u16string>& Shared, std::u16string& Out,
                 const TExtractBudget& Budget) {
    TXmlScanner scan(Xml);
    TXmlToken t;
    TCell cell;
    bool inCell = false, inValue = false, inInline = false, inText = false, rowStarted = false;
    int phonetic = 0;
    auto endRow = [&] {
        if (rowStarted) Out += u'\n';
        rowStarted = false;
    };
    for (unsigned step = 1; scan.Next(t); ++step) {
        if (step % PollEvery == 0 && Budget.Exhausted()) break;
        if (t.Kind == xtText) {
            if (!inCell) continue;
            if (inValue) AppendXmlText(t, cell.Value);
            if (inInline && inText && phonetic == 0) AppendXmlText(t, cell.Inline);
            continue;
        }
        const bool start = t.Kind == xtStart, open = start && !t.SelfClosing;
        if (t.Name == u"row") {
            endRow();
        } else if (t.Name == u"c") {
            if (start) {
                cell = TCell{XmlAttribute(t.Attrs, u"t"), {}, {}};
                inValue = inInline = inText = false;
                phonetic = 0;
            }
            inCell = open;
            if (!open && !t.SelfClosing) AppendCell(cell, Shared, Out, rowStarted);
        } else if (inCell && t.Name == u"v") {
            inValue = open;
        } else if (inCell && t.Name == u"is") {
            inInline = open;
        } else if (inCell && t.Name == u"t") {
            inText = open;
        } else if (inCell && t.Name == u"rPh") {
            if (!t.SelfClosing) phonetic = std::max(0, phonetic + (start ? 1 : -1));
        }
    }
    endRow();
}

// The comments part of a sheet: one line per comment. Authors are names, not content, and stay
// out.
void AppendComments(std::u16string_view Xml, std::u16string& Out, const TExtractBudget& Budget) {
    TXmlScanner scan(Xml);
    TXmlToken t;
    bool inComment = false, inText = false, started = false;
    int phonetic = 0;
    for (unsigned step = 1; scan.Next(t); ++step) {
        if (step % PollEvery == 0 && Budget.Exhausted()) break;
        if (t.Kind == xtText) {
            if (!inComment || !inText || phonetic != 0) continue;
            std::u16string text;
            AppendXmlText(t, text);
            AppendCellText(text, Out);
            started = started || !text.empty();
            continue;
        }
        const bool start = t.Kind == xtStart, open = start && !t.SelfClosing;
        if (t.Name == u"comment") {
            if (!open && started) Out += u'\n';
            inComment = open;
            started = false;
        } else if (t.Name == u"t") {
            inText = open;
        } else if (t.Name == u"rPh") {
            if (!t.SelfClosing) phonetic = std::max(0, phonetic + (start ? 1 : -1));
        }
    }
    if (inComment && started) Out += u'\n';
}

struct TSheet {
    std::u16string Name;
    std::u16string Part; // empty for sheets without cells (charts, dialogs) or a broken link
};

std::vector<TSheet> Sheets(std::u16string_view Xml, const std::vector<TOpcRelationship>& Rels) {
    std::vector<TSheet> r;
    TXmlScanner scan(Xml);
    TXmlToken t;
    while (scan.Next(t)) {
        if (t.Kind != xtStart || t.Name != u"sheet") continue;
        TSheet sheet{XmlAttribute(t.Attrs, u"name"), {}};
        const std::u16string id = XmlAttribute(t.Attrs, u"id", true);
        for (const auto& rel : Rels)
            if (rel.Id == id && IsRelationshipType(rel, u"worksheet")) sheet.Part = rel.Target;
        r.push_back(std::move(sheet));
    }
    return r;
}

} // namespace

TExtractText XlsxTextFromZip(TZipReader& Zip, const TExtractBudget& Budget) {
    TOpcPackage package(Zip, Budget);
    TExtractText r;
    const std::u16string workbook = package.MainPart(u"xl/workbook.xml");
    std::u16string xml;
    if (!package.ReadPart(workbook, xml)) {
        r.Status = package.EndStatus();
        return r;
    }
    const std::vector<TOpcRelationship> rels = package.Relationships(workbook);
    const std::vector<TSheet> sheets = Sheets(xml, rels);
    std::vector<std::u16string> shared;
    for (const auto& rel : rels)
        if (IsRelationshipType(rel, u"sharedStrings") && package.ReadPart(rel.Target, xml)) {
            shared = SharedStrings(xml, Budget);
            break;
        }
    std::uint32_t number = 0;
    for (const TSheet& sheet : sheets) {
        if (Budget.Exhausted()) break;
        if (r.Text.size() > Budget.MaxSizeDoc()) {
            r.Status = esTooLarge;
            return r;
        }
        r.Units.push_back({r.Text.size(), hpSheet, ++number, sheet.Name});
        if (!sheet.Name.empty()) {
            AppendCellText(sheet.Name, r.Text);
            r.Text += u'\n';
        }
        if (sheet.Part.empty() || !package.ReadPart(sheet.Part, xml)) continue;
        AppendSheet(xml, shared, r.Text, Budget);
        for (const auto& rel : package.Relationships(sheet.Part))
            if (IsRelationshipType(rel, u"comments") && package.ReadPart(rel.Target, xml))
                AppendComments(xml, r.Text, Budget);
    }
    r.Status = package.EndStatus();
    return r;
}

TExtractText XlsxText(const std::u16string& Path, const TExtractBudget& Budget) {
    try {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        TZipReader zip(Budget);
        if (!zip.Open(Path)) return {{}, zip.Status() != esOk ? zip.Status() : esNotThisFormat};
        return XlsxTextFromZip(zip, Budget);
    } catch (...) {
        return {{}, esUnreadable};
    }
}

} // namespace kw
