// Text of .docx, .odt and .epub documents, entry names of .zip archives, and markup stripping.
// The document parts are decompressed in memory: no temporary files to leave behind or to lose
// to a full disk, and nothing for another process to lock.
#include "extract/ZipDocuments.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "extract/TextDecode.h"
#include "extract/ZipReader.h"
#include "extract/office/XmlScan.h"

namespace kw {

namespace {

bool IsBlank(char16_t c) {
    return c <= u' ';
}

// Position of an ASCII lower-case needle in s, ignoring case; npos when absent.
size_t FindNoCase(std::u16string_view s, std::u16string_view needle, size_t from = 0) {
    if (needle.empty() || s.size() < needle.size()) return std::u16string_view::npos;
    for (size_t i = from; i + needle.size() <= s.size(); ++i) {
        if (LowerChar(s[i]) != needle[0]) continue;
        size_t k = 1;
        while (k < needle.size() && LowerChar(s[i + k]) == needle[k])
            ++k;
        if (k == needle.size()) return i;
    }
    return std::u16string_view::npos;
}

bool EndsWithNoCase(std::u16string_view s, std::u16string_view suffix) {
    return s.size() >= suffix.size() && FindNoCase(s.substr(s.size() - suffix.size()), suffix) == 0;
}

// One entry as text: a byte-order mark decides, otherwise UTF-8.
bool ReadPart(TZipReader& Zip, int Index, std::u16string& Text, const TExtractBudget& Budget) {
    Text.clear();
    if (Index < 0) return false;
    std::string bytes;
    if (!Zip.ReadEntry(static_cast<size_t>(Index), bytes, Budget.MaxSizeDoc())) return false;
    Text = DecodeTextBytes(bytes, true);
    return true;
}

// The value of attribute Name inside one tag's text, entities decoded; empty when absent.
std::u16string Attribute(std::u16string_view Tag, std::u16string_view Name) {
    size_t at = 0;
    while ((at = Tag.find(Name, at)) != std::u16string_view::npos) {
        const bool startOk = at > 0 && (IsBlank(Tag[at - 1]) || Tag[at - 1] == u':');
        size_t i = at + Name.size();
        at = i;
        if (!startOk) continue;
        while (i < Tag.size() && IsBlank(Tag[i]))
            ++i;
        if (i >= Tag.size() || Tag[i] != u'=') continue;
        ++i;
        while (i < Tag.size() && IsBlank(Tag[i]))
            ++i;
        if (i >= Tag.size() || (Tag[i] != u'"' && Tag[i] != u'\'')) continue;
        const char16_t q = Tag[i];
        const size_t end = Tag.find(q, i + 1);
        if (end == std::u16string_view::npos) return {};
        return DecodeAndCollapse(Tag.substr(i + 1, end - i - 1));
    }
    return {};
}

// Calls F with the text of every start tag whose local name (prefix dropped) is LocalName.
template <typename F> void ForEachTag(std::u16string_view Xml, std::u16string_view LocalName, F&& f) {
    size_t pos = 0;
    while ((pos = Xml.find(u'<', pos)) != std::u16string_view::npos) {
        size_t i = pos + 1, nameStart = i;
        while (i < Xml.size() && !IsBlank(Xml[i]) && Xml[i] != u'/' && Xml[i] != u'>') {
            if (Xml[i] == u':') nameStart = i + 1;
            ++i;
        }
        const size_t end = Xml.find(u'>', i);
        if (end == std::u16string_view::npos) return;
        if (Xml.substr(nameStart, i - nameStart) == LocalName) f(Xml.substr(i, end - i));
        pos = end + 1;
    }
}

std::u16string PercentDecode(std::u16string_view s) {
    std::string bytes;
    auto hex = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    std::u16string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            bytes += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
            continue;
        }
        if (!bytes.empty()) {
            r += Utf8ToUtf16(bytes);
            bytes.clear();
        }
        r += s[i];
    }
    if (!bytes.empty()) r += Utf8ToUtf16(bytes);
    return r;
}

// Joins a relative reference to the package file's folder, resolving "." and "..".
std::u16string ResolveHref(std::u16string_view BaseFolder, std::u16string_view Href) {
    std::u16string path = std::u16string(BaseFolder) + PercentDecode(Href.substr(0, Href.find(u'#')));
    return CollapseEntryPath(path);
}

bool IsHtmlName(std::u16string_view Name) {
    const size_t dot = Name.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    std::u16string_view ext = Name.substr(dot + 1);
    ext = ext.substr(0, ext.find(u' '));
    return FindNoCase(ext, u"htm") != std::u16string_view::npos;
}

// Chapter entries named by the package file, in reading order; empty when there is no usable
// package.
std::vector<int> EpubChapters(TZipReader& Zip, const TExtractBudget& Budget) {
    std::vector<int> r;
    std::u16string container;
    if (!ReadPart(Zip, Zip.Find(u"META-INF/container.xml"), container, Budget)) return r;
    std::u16string opfPath;
    ForEachTag(container, u"rootfile", [&](std::u16string_view tag) {
        if (opfPath.empty()) opfPath = Attribute(tag, u"full-path");
    });
    std::u16string opf;
    if (opfPath.empty() || !ReadPart(Zip, Zip.Find(opfPath), opf, Budget)) return r;
    const size_t slash = opfPath.rfind(u'/');
    const std::u16string base = slash == std::u16string::npos ? u"" : opfPath.substr(0, slash + 1);

    struct TItem {
        std::u16string Id, Href;
    };
    std::vector<TItem> items;
    ForEachTag(opf, u"item", [&](std::u16string_view tag) {
        const std::u16string href = Attribute(tag, u"href");
        const std::u16string type = LowerCase(Attribute(tag, u"media-type"));
        if (!href.empty() && (type == u"application/xhtml+xml" || type == u"text/html" || IsHtmlName(href)))
            items.push_back({Attribute(tag, u"id"), href});
    });
    std::vector<const TItem*> order;
    ForEachTag(opf, u"itemref", [&](std::u16string_view tag) {
        const std::u16string idref = Attribute(tag, u"idref");
        for (const auto& it : items)
            if (it.Id == idref) {
                order.push_back(&it);
                break;
            }
    });
    if (order.empty())
        for (const auto& it : items)
            order.push_back(&it);
    for (const TItem* it : order) {
        const int idx = Zip.Find(ResolveHref(base, it->Href));
        if (idx >= 0 && std::find(r.begin(), r.end(), idx) == r.end()) r.push_back(idx);
    }
    return r;
}

// Local names of namespaced document elements (Word's w:, OpenDocument's text:, table:, draw:)
// that end a word: paragraphs, headings, tabs, breaks, table cells, list items, notes and frames.
// Every other namespaced element (runs, spans, links, bookmarks, proofing and revision marks)
// sits inside a word, so a word whose letters are formatted differently stays whole.
constexpr std::u16string_view SeparatingOfficeTags[] = {u"annotation",
                                                        u"br",
                                                        u"covered-table-cell",
                                                        u"cr",
                                                        u"endnotereference",
                                                        u"footnotereference",
                                                        u"frame",
                                                        u"h",
                                                        u"line-break",
                                                        u"list-item",
                                                        u"note-body",
                                                        u"note-citation",
                                                        u"p",
                                                        u"ptab",
                                                        u"s",
                                                        u"tab",
                                                        u"table-cell",
                                                        u"table-row",
                                                        u"tc",
                                                        u"tr",
                                                        u"txbxcontent"};

// HTML elements that sit inside a word; every other element (blocks, line breaks, cells, images)
// separates words.
constexpr std::u16string_view InlineHtmlTags[] = {
    u"a",      u"abbr", u"acronym", u"b",    u"bdi",  u"bdo", u"big",  u"cite",  u"code", u"data",
    u"del",    u"dfn",  u"em",      u"font", u"i",    u"ins", u"kbd",  u"mark",  u"nobr", u"q",
    u"rb",     u"rp",   u"rt",      u"rtc",  u"ruby", u"s",   u"samp", u"small", u"span", u"strike",
    u"strong", u"sub",  u"sup",     u"time", u"tt",   u"u",   u"var",  u"wbr"};

bool InList(std::u16string_view Name, std::span<const std::u16string_view> List) {
    return std::find(List.begin(), List.end(), Name) != List.end();
}

// What one tag (the text between "<" and ">") means for the text around it.
struct TTagInfo {
    bool Separates = true;
    bool IsWordText = false; // Word's text element <w:t>: the only place a .docx keeps its text
    bool Closing = false, SelfClosing = false;
};

TTagInfo ClassifyTag(std::u16string_view Tag) {
    TTagInfo r;
    size_t i = 0;
    if (i < Tag.size() && Tag[i] == u'/') {
        r.Closing = true;
        ++i;
    }
    r.SelfClosing = !Tag.empty() && Tag.back() == u'/';
    if (i < Tag.size() && (Tag[i] == u'!' || Tag[i] == u'?')) return r;
    size_t nameStart = i;
    bool prefixed = false;
    while (i < Tag.size() && !IsBlank(Tag[i]) && Tag[i] != u'/') {
        if (Tag[i] == u':') {
            nameStart = i + 1;
            prefixed = true;
        }
        ++i;
    }
    const std::u16string_view raw = Tag.substr(nameStart, i - nameStart);
    char16_t buf[24];
    if (raw.empty() || raw.size() > std::size(buf)) return r;
    for (size_t k = 0; k < raw.size(); ++k)
        buf[k] = raw[k] < 0x80 ? LowerChar(raw[k]) : raw[k];
    const std::u16string_view name(buf, raw.size());
    r.IsWordText = prefixed && name == u"t";
    r.Separates = prefixed ? InList(name, SeparatingOfficeTags) : !InList(name, InlineHtmlTags);
    return r;
}

// Writes the text between two tags into Out, entities decoded and blanks collapsed. A blank, or
// a separating tag before it (Sep), puts one space before the next character; Out never starts
// with one.
void AppendRun(std::u16string_view Run, std::u16string& Out, bool& Sep) {
    for (size_t i = 0; i < Run.size(); ++i) {
        if (IsBlank(Run[i])) {
            Sep = true;
            continue;
        }
        if (Sep && !Out.empty()) Out += u' ';
        Sep = false;
        AppendXmlCharOrEntity(Run, i, Out);
    }
}

} // namespace

std::u16string DecodeAndCollapse(std::u16string_view w) {
    std::u16string d;
    d.reserve(w.size());
    for (size_t i = 0; i < w.size(); ++i)
        AppendXmlCharOrEntity(w, i, d);
    std::u16string r;
    r.reserve(d.size());
    for (char16_t c : TrimBlanks(d))
        if (!(IsBlank(c) && !r.empty() && IsBlank(r.back()))) r += c;
    return r;
}

std::u16string StripTags(std::u16string_view s, const TExtractBudget& Budget) {
    if (s.size() < 2) return {};
    // A Word document keeps its text in <w:t> elements only: what lies outside them is layout
    // white space, field instructions or deleted text.
    const bool wordXml =
        s.find(u"<w:t>") != std::u16string_view::npos || s.find(u"<w:t ") != std::u16string_view::npos;
    bool inWordText = false, sep = false;
    std::u16string out;
    out.reserve(s.size() / 2);
    const size_t n = s.size();
    size_t i = 0;
    // Alternates between a text run (up to a "<" that opens a tag) and a tag (up to a ">"
    // that follows a non-blank). Inline tags join the text on both sides; separating tags
    // stand for a blank.
    for (size_t step = 1; i < n; ++step) {
        if (step % 200 == 0 && Budget.Exhausted()) break;
        size_t open = i;
        while ((open = s.find(u'<', open)) != std::u16string_view::npos &&
               (open + 1 >= n || IsBlank(s[open + 1])))
            ++open;
        const size_t runEnd = open == std::u16string_view::npos ? n : open;
        if (!wordXml || inWordText) AppendRun(s.substr(i, runEnd - i), out, sep);
        if (open == std::u16string_view::npos) break;
        size_t close = open + 1;
        while ((close = s.find(u'>', close)) != std::u16string_view::npos && IsBlank(s[close - 1]))
            ++close;
        if (close == std::u16string_view::npos) break;
        const TTagInfo tag = ClassifyTag(s.substr(open + 1, close - open - 1));
        if (tag.Separates) sep = true;
        if (tag.IsWordText) inWordText = !tag.Closing && !tag.SelfClosing;
        i = close + 1;
    }
    return out;
}

std::u16string ElementText(std::u16string_view s, const TExtractBudget& Budget) {
    std::u16string_view marker;
    if (s.find(u"<text:") != std::u16string_view::npos)
        marker = u"<text:";
    else if (s.find(u"<w:") != std::u16string_view::npos)
        marker = u"<w:";
    else
        return {};
    std::u16string out;
    size_t pos = 0;
    for (size_t count = 1;; ++count) {
        if (count % 200 == 0 && Budget.Exhausted()) break;
        const size_t m = s.find(marker, pos);
        if (m == std::u16string_view::npos) break;
        size_t close = s.find(u"</", m + marker.size());
        if (close == std::u16string_view::npos) close = s.size();
        std::u16string_view piece = s.substr(m, close - m);
        const size_t gt = piece.find(u'>');
        if (gt != std::u16string_view::npos) piece = piece.substr(gt + 1);
        const size_t lt = piece.find(u'<');
        if (lt != std::u16string_view::npos) piece = piece.substr(0, lt);
        const std::u16string w = DecodeAndCollapse(piece);
        if (!w.empty()) {
            out += u' ';
            out += TrimBlanks(w);
        }
        if (close >= s.size()) break;
        pos = close + 2;
    }
    return std::u16string(TrimBlanks(out));
}

std::u16string MarkupToText(std::u16string_view Markup, const TExtractBudget& Budget) {
    std::u16string_view s = Markup;
    size_t at = FindNoCase(s, u"<html");
    if (at != std::u16string_view::npos) s = s.substr(at);
    at = FindNoCase(s, u"<body");
    if (at != std::u16string_view::npos) s = s.substr(at);
    // A result that begins with markup copied from the input means the tags were not understood;
    // one whose "<" came from "&lt;" (a template's "<title>" placeholder) is text like any other.
    auto failed = [s](const std::u16string& r) {
        return r.size() <= 4 || (r.front() == u'<' && s.find(std::u16string_view(r).substr(0, 32)) != s.npos);
    };
    std::u16string r = StripTags(s, Budget);
    if (failed(r)) r = ElementText(s, Budget);
    if (failed(r)) r.assign(s);
    return r;
}

namespace {

// The parts of a zip document are XML by definition: one that holds little or no text (a cover
// page that is only a picture, a template's empty body) gives that text, never its own markup,
// which would make every such document match "xmlns" or "schemas".
std::u16string PartText(std::u16string_view Markup, const TExtractBudget& Budget) {
    std::u16string r = MarkupToText(Markup, Budget);
    const bool markupItself = !r.empty() && r.front() == u'<' && r.size() <= Markup.size() &&
                              Markup.substr(Markup.size() - r.size()) == r;
    if (!markupItself) return r;
    r = StripTags(r, Budget);
    if (r.empty() || r.front() == u'<') r = ElementText(Markup, Budget);
    return r.empty() || r.front() == u'<' ? std::u16string() : r;
}

} // namespace

// The reason an extraction from an open archive ended: the budget's when it ran out, else the
// reader's own.
TExtractStatus EndStatus(const TZipReader& Zip, const TExtractBudget& Budget) {
    if (const TExtractStatus st = Budget.Check(); st != esOk) return st;
    return Zip.Status() == esDamaged ? esDamaged : esOk;
}

TExtractText OfficeTextFromZip(TZipReader& Zip, const TExtractBudget& Budget) {
    static constexpr std::u16string_view Parts[] = {u"content.xml", u"word/document.xml", u"document.xml",
                                                    u"word\\document.xml"};
    TExtractText r;
    std::u16string markup;
    bool anyPart = false;
    for (auto name : Parts) {
        if (!ReadPart(Zip, Zip.Find(name), markup, Budget)) continue;
        anyPart = true;
        r.Text = PartText(markup, Budget);
        if (!r.Text.empty()) break;
    }
    r.Status = EndStatus(Zip, Budget);
    if (!anyPart && r.Status == esOk) r.Status = esDamaged; // a zip, but no document inside
    return r;
}

TExtractText EpubTextFromZip(TZipReader& Zip, const TExtractBudget& Budget) {
    std::vector<int> chapters = EpubChapters(Zip, Budget);
    if (chapters.empty())
        for (size_t i = 0; i < Zip.Entries().size(); ++i)
            if (!Zip.Entries()[i].IsFolder() && IsHtmlName(Zip.Entries()[i].Name))
                chapters.push_back(static_cast<int>(i));
    std::u16string result, markup;
    for (int idx : chapters) {
        if (Budget.Exhausted() || result.size() > Budget.MaxSizeDoc()) break;
        if (!ReadPart(Zip, idx, markup, Budget)) continue;
        result += u' ';
        result += PartText(markup, Budget);
    }
    return {std::u16string(TrimBlanks(result)), EndStatus(Zip, Budget)};
}

namespace {

TExtractText ZipDocumentText(const std::u16string& Path, const TExtractBudget& Budget, bool Epub) {
    try {
        // Every OpenDocument kind keeps its text in content.xml: sheets, presentations and
        // drawings read exactly like text documents, as do the templates of each.
        static constexpr std::u16string_view OfficeNames[] = {u".docx", u".odt", u".ods", u".odp", u".odg",
                                                              u".ott",  u".ots", u".otp", u".otg"};
        const bool named = Epub ? EndsWithNoCase(Path, u".epub")
                                : std::any_of(std::begin(OfficeNames), std::end(OfficeNames),
                                              [&](std::u16string_view n) { return EndsWithNoCase(Path, n); });
        if (!named) return {{}, esNotThisFormat};
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        TZipReader zip(Budget);
        if (!zip.Open(Path)) return {{}, zip.Status() != esOk ? zip.Status() : esNotThisFormat};
        return Epub ? EpubTextFromZip(zip, Budget) : OfficeTextFromZip(zip, Budget);
    } catch (...) {
        return {{}, esUnreadable};
    }
}

} // namespace

TExtractText DocxText(const std::u16string& Path, const TExtractBudget& Budget) {
    return ZipDocumentText(Path, Budget, false);
}

TExtractText OdtText(const std::u16string& Path, const TExtractBudget& Budget) {
    return ZipDocumentText(Path, Budget, false);
}

TExtractText EpubText(const std::u16string& Path, const TExtractBudget& Budget) {
    return ZipDocumentText(Path, Budget, true);
}

TExtractNames ZipEntryNames(const std::u16string& Path, const TExtractBudget& Budget) {
    TExtractNames r;
    try {
        if ((r.Status = Budget.Check()) != esOk) return r;
        TZipReader zip(Budget);
        if (!zip.Open(Path)) {
            r.Status = zip.Status() != esOk ? zip.Status() : esNotThisFormat;
            return r;
        }
        r.Names.reserve(zip.Entries().size());
        for (const auto& e : zip.Entries())
            r.Names.push_back(e.Name);
        r.Status = zip.Status();
    } catch (...) {
        r.Status = esUnreadable;
    }
    return r;
}

} // namespace kw
