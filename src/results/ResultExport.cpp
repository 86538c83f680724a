// Export writers and the file replacement.
#include "results/ResultExport.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "i18n/Translation.h"
#include "results/LogicalCompare.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kw {

namespace {

void Line(std::ostream& Out, std::u16string_view Text) {
    const std::string u = Utf16ToUtf8(Text);
    Out.write(u.data(), static_cast<std::streamsize>(u.size()));
    Out.write("\r\n", 2);
}

void Bom(std::ostream& Out) {
    Out.write("\xEF\xBB\xBF", 3);
}

std::u16string Ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Where a character stands in the order of exported lines: digits rank just below the letters,
// as in the system's text order.
unsigned ExportRank(char16_t c) {
    // Each non-digit ranks at a multiple of 16, and digits take the slots just below the multiple
    // for 'a'. With r = LogicalCharRank(u'a'), '0' gets 16r-16 and '9' gets 16r-7, both below 'a'
    // at 16r and above the character ranked r-1. Without this case every digit would rank 0 and
    // tie with every other digit.
    if (c >= u'0' && c <= u'9') return LogicalCharRank(u'a') * 16u - 16u + (c - u'0');
    return LogicalCharRank(c) * 16u;
}

// Sorts lines as the text and CSV formats want them; stable, so equal lines keep row order. Each
// line's ranks are worked out once, not at every comparison it takes part in.
void SortLines(std::vector<std::u16string>& Lines) {
    // One key per line, holding each unit's rank and the line's index. Comparing two u32strings
    // goes rank by rank, and a line that is a prefix of another sorts first, the same order
    // CompareExportLines gives.
    std::vector<std::pair<std::u32string, std::size_t>> keys(Lines.size());
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        keys[i].first.resize(Lines[i].size());
        for (std::size_t c = 0; c < Lines[i].size(); ++c)
            keys[i].first[c] = ExportRank(Lines[i][c]);
        keys[i].second = i;
    }
    // Stable, so lines whose ranks are all equal keep the order the rows came in.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::u16string> sorted;
    sorted.reserve(Lines.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(Lines[k.second]));
    Lines.swap(sorted);
}

// A spreadsheet runs a field that starts like a formula, quoted or not, so a file called
// "=HYPERLINK(...).txt" would become a live link. The leading apostrophe is the usual way to keep
// such a field text; it is written only where it is needed.
bool StartsLikeFormula(std::u16string_view Text) {
    // Only the first code unit decides: '=', '+', '-', '@', TAB or CR. An empty field never does.
    return !Text.empty() && std::u16string_view(u"=+-@\t\r").find(Text[0]) != std::u16string_view::npos;
}

// Every field is quoted and inner quotes are doubled, so a"b becomes "a""b". A formula-like field
// gets the apostrophe inside the quotes, so =1 becomes "'=1".
std::u16string CsvField(std::u16string_view Text) {
    std::u16string out = u"\"";
    if (StartsLikeFormula(Text)) out += u'\'';
    for (char16_t c : Text) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

} // namespace

void SetExportDate(THtmlExportInfo& Info, int Year, int Month, int Day) {
    static const char* const months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    static const char* const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};
    char iso[16];
    // IsoDate is always built from the numbers as given, year padded to four digits, even when
    // they make no real date.
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", Year, Month, Day);
    Info.IsoDate = Ascii(iso);
    const std::chrono::year_month_day ymd{std::chrono::year(Year),
                                          std::chrono::month(static_cast<unsigned>(Month)),
                                          std::chrono::day(static_cast<unsigned>(Day))};
    // An impossible month or day makes ok() false, and the long date falls back to the ISO text.
    // The month range test also keeps months[Month - 1] inside the array.
    if (!ymd.ok() || Month < 1 || Month > 12) {
        Info.LongDate = Info.IsoDate;
        return;
    }
    // c_encoding numbers Sunday as 0, which matches the order of days[].
    const unsigned weekday = std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding();
    Info.LongDate = Ascii(std::string(days[weekday]) + ", " + months[Month - 1] + " " + std::to_string(Day) +
                          ", " + std::to_string(Year));
}

// Units not listed pass through unchanged. Both quote kinds are escaped, so the result can sit
// inside a quoted attribute. Each space becomes &nbsp;, so runs of spaces survive on the page.
std::u16string HtmlEncode(std::u16string_view Text) {
    std::u16string out;
    out.reserve(Text.size());
    for (char16_t c : Text) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        case u'\u00B4':
            out += u"&acute;";
            break;
        case u'`':
            out += u"&grave;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u' ':
            out += u"&nbsp;";
            break;
        case u'\u02C6':
            out += u"&circ;";
            break;
        case u'\u00A9':
            out += u"&copy;";
            break;
        case u'\u00AE':
            out += u"&reg;";
            break;
        case u'\u2019':
            out += u"&rsquo;";
            break;
        case u'\u2018':
            out += u"&lsquo;";
            break;
        case u'\u201C':
            out += u"&ldquo;";
            break;
        case u'\u201D':
            out += u"&rdquo;";
            break;
        case u'\u20AC':
            out += u"&euro;";
            break;
        case u'\u00A2':
            out += u"&cent;";
            break;
        case u'\u00A3':
            out += u"&pound;";
            break;
        case u'\u00A5':
            out += u"&yen;";
            break;
        case u'\u00A7':
            out += u"&sect;";
            break;
        // A line break inside a name would split the page's one-element lines.
        case u'\r':
            out += u"&#13;";
            break;
        case u'\n':
            out += u"&#10;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The same per-unit ranks SortLines uses, compared one at a time. When one line is a prefix of the
// other, the shorter line comes first.
int CompareExportLines(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned ra = ExportRank(a[i]), rb = ExportRank(b[i]);
        if (ra != rb) return ra < rb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Spans are taken in order, and their lengths are clipped to the text's end. A span that starts
// before the previous one ended, or past the text's end, is skipped. For example, "abcdef" with
// spans (1,2), (2,2) and (4,10) gives a<mark>bc</mark>d<mark>ef</mark>.
std::u16string HtmlHit(const TContentHit& Hit) {
    std::u16string out = HtmlEncode(HitPlaceText(Hit));
    const std::u16string_view text = Hit.Text;
    std::size_t at = 0;
    for (const THitSpan& s : Hit.Spans) {
        if (s.Start < at || s.Start > text.size()) continue;
        const std::size_t len = std::min<std::size_t>(s.Length, text.size() - s.Start);
        out += HtmlEncode(text.substr(at, s.Start - at));
        out += u"<mark>" + HtmlEncode(text.substr(s.Start, len)) + u"</mark>";
        at = s.Start + len;
    }
    out += HtmlEncode(text.substr(at));
    return out;
}

// Each line is the full path, plus TAB and the hit only when the row has one. The lines are then
// sorted, so the file does not follow row order.
void WriteTextExport(std::ostream& Out, const std::vector<TKwensaListItem>& Rows, bool Hits) {
    std::vector<std::u16string> lines;
    lines.reserve(Rows.size());
    for (const TKwensaListItem& r : Rows) {
        lines.push_back(UI_Helper_GetItemFullPath(r));
        if (Hits && !r.Hit.Empty()) lines.back() += u'\t' + HitLineText(r.Hit);
    }
    SortLines(lines);
    Bom(Out);
    for (const std::u16string& l : lines)
        Line(Out, l);
}

// Fields are joined by a comma and a space. With Hits the fourth field is written even for an
// empty hit. Sorting sees the quotes and any apostrophe as part of each line.
void WriteCsvExport(std::ostream& Out, const std::vector<TKwensaListItem>& Rows, bool Hits) {
    std::vector<std::u16string> lines;
    lines.reserve(Rows.size());
    for (const TKwensaListItem& r : Rows) {
        lines.push_back(CsvField(r.Name) + u", " + CsvField(r.Path) + u", " + CsvField(r.ItemTypeStr));
        if (Hits) lines.back() += u", " + CsvField(HitLineText(r.Hit));
    }
    SortLines(lines);
    Bom(Out);
    for (const std::u16string& l : lines)
        Line(Out, l);
}

// Rows keep their given order. The encoded website is placed inside attribute values and hrefs.
void WriteHtmlExport(std::ostream& Out, const std::vector<TKwensaListItem>& Rows,
                     const THtmlExportInfo& Info) {
    const std::u16string site = HtmlEncode(Info.Website);
    Bom(Out);
    Line(Out, u"<!DOCTYPE html>");
    Line(Out, u"<html lang=\"en-US\">");
    Line(Out, u"<head>");
    Line(Out, u"<title>Kwensa Search Results</title>");
    Line(Out, u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    Line(Out, u"<meta charset=\"UTF-8\">");
    Line(Out, u"<meta name=\"url\" content=\"" + site + u"\">");
    Line(Out, u"<link rel=\"me\" type=\"text/html\" href=\"" + site + u"\">");
    Line(Out, u"<link rel=\"shortcut icon\" type=\"image/png\" href=\"" + site + u"/favicon.png\">");
    Line(Out, u"<link rel=\"shortcut icon\" type=\"image/ico\" href=\"" + site + u"/favicon.ico\">");
    Line(Out, u"<meta name=\"date\" content=\"" + HtmlEncode(Info.IsoDate) + u"\">");
    Line(Out, u"<meta name=\"generator\" content=\"Kwensa 1.6\">");
    Line(Out, u"</head>");
    Line(Out, u"<body>");
    Line(Out, u"<h1>Kwensa</h1>");
    Line(Out, u"<p>This file was generated on " + HtmlEncode(Info.LongDate) + u" by <a href=\"" + site +
                  u"\">Kwensa</a> a freeware data search program for Windows.</p>");
    Line(Out, u"<br><h2>" + HtmlEncode(Info.SearchTermsCaption) + u"</h2>");
    Line(Out, u"<ul>");
    for (const std::u16string& l : Info.SearchLines)
        Line(Out, u"<li>" + HtmlEncode(l) + u"</li>");
    Line(Out, u"</ul>");
    Line(Out, u"<br><h2>" + HtmlEncode(Info.IgnoreCaption) + u"</h2>");
    Line(Out, u"<ul>");
    // When every ignore line is blank, or there are none, a single "(none)" item stands for the
    // list. Otherwise all lines are written, blank ones included.
    bool anyIgnore = false;
    for (const std::u16string& l : Info.IgnoreLines)
        for (char16_t c : l)
            if (!IsWhiteSpaceChar(c)) anyIgnore = true;
    if (anyIgnore)
        for (const std::u16string& l : Info.IgnoreLines)
            Line(Out, u"<li>" + HtmlEncode(l) + u"</li>");
    else
        Line(Out, u"<li><i>(none)</i></li>");
    Line(Out, u"</ul>");
    Line(Out, u"<br><h2>" + HtmlEncode(Info.ResultsCaption) + u"</h2>");
    Line(Out, u"<table>");
    if (Info.Hits)
        Line(Out, u"<thead><tr><th>" + HtmlEncode(Info.NameCaption) + u"</th><th>" +
                      HtmlEncode(Info.PathCaption) + u"</th><th>" + HtmlEncode(Info.TypeCaption) +
                      u"</th><th>" + HtmlEncode(Info.HitCaption) + u"</th></tr></thead>");
    Line(Out, u"<tbody>");
    for (const TKwensaListItem& r : Rows) {
        Line(Out, u"<tr>");
        std::u16string cells = u"<td>" + HtmlEncode(r.Name) + u"</td><td>" + HtmlEncode(r.Path) +
                               u"</td><td>" + HtmlEncode(r.ItemTypeStr) + u"</td>";
        if (Info.Hits) cells += u"<td>" + HtmlHit(r.Hit) + u"</td>";
        Line(Out, cells);
        Line(Out, u"</tr>");
    }
    Line(Out, u"</tbody>");
    Line(Out, u"</table>");
    Line(Out, u"</body>");
    Line(Out, u"</html>");
}

void WriteExport(std::ostream& Out, TExportFormat Format, const std::vector<TKwensaListItem>& Rows,
                 const THtmlExportInfo& Info) {
    // A format value outside the three cases writes nothing, not even the byte-order mark.
    switch (Format) {
    case efText:
        WriteTextExport(Out, Rows, Info.Hits);
        break;
    case efCsv:
        WriteCsvExport(Out, Rows, Info.Hits);
        break;
    case efHtml:
        WriteHtmlExport(Out, Rows, Info);
        break;
    }
}

std::optional<TExportFormat> ExportFormatOfFile(std::u16string_view FileName) {
    // The last dot, slash, backslash or colon. If that last one is not a dot, the name has no
    // extension, so "dir.v2\list" gives none.
    const std::size_t dot = FileName.find_last_of(u".\\/:");
    if (dot == std::u16string_view::npos || FileName[dot] != u'.') return std::nullopt;
    const std::u16string ext = TrimLower(FileName.substr(dot));
    if (ext == u".txt") return efText;
    if (ext == u".csv") return efCsv;
    if (ext == u".html" || ext == u".htm") return efHtml;
    return std::nullopt;
}

std::u16string ExportFileNameFor(std::u16string_view FileName, TExportFormat Format) {
    static const std::u16string_view exts[] = {u".txt", u".csv", u".html"};
    // Indexed by the enum's value, so the array must follow the order efText, efCsv, efHtml. Only
    // ".html" counts here, so "page.htm" saved as HTML becomes "page.htm.html".
    const std::u16string_view want = exts[Format];
    const std::size_t dot = FileName.find_last_of(u".\\/:");
    const bool has =
        dot != std::u16string_view::npos && FileName[dot] == u'.' && TrimLower(FileName.substr(dot)) == want;
    return has ? std::u16string(FileName) : std::u16string(FileName) + std::u16string(want);
}

bool IsNullDevice(std::u16string_view FileName) {
    // With no separator, npos + 1 wraps to 0 and the whole text is read. The name is cut at its
    // first dot, then trailing spaces go, so "C:\x\nul .txt" reads as "nul".
    std::u16string_view name = FileName.substr(FileName.find_last_of(u"\\/:") + 1);
    name = name.substr(0, name.find(u'.'));
    while (!name.empty() && name.back() == u' ')
        name.remove_suffix(1);
    return TrimLower(name) == u"nul";
}

TExportResult ExportResultsToFile(std::u16string_view FileName, TExportFormat Format,
                                  const std::vector<TKwensaListItem>& Rows, const THtmlExportInfo& Info) {
    namespace fs = std::filesystem;
    TExportResult result;
    // Whatever would be written is thrown away; a temporary file beside the device cannot be made.
    if (IsNullDevice(FileName)) {
        result.Ok = true;
        return result;
    }
    const std::u16string name(FileName);
    const fs::path target{name};
    // The reasons a user can act on are told by name; the temporary file is ours and never named.
    std::error_code error;
    const fs::path folder = target.parent_path();
    // Both directory tests take an error code, so a failing query counts as "not a folder" instead
    // of throwing.
    if (!folder.empty() && !fs::is_directory(folder, error)) {
        result.Error = Translate(u"Cannot save {1}: the folder {2} does not exist.",
                                 "Kwensa.export-no-folder", {name, folder.u16string()});
        return result;
    }
    if (fs::is_directory(target, error)) {
        result.Error =
            Translate(u"Cannot save {1}: a folder has this name.", "Kwensa.export-is-folder", {name});
        return result;
    }
    // The clock reading and a process-wide atomic counter make each temporary name differ, even
    // for two exports started at once from different threads.
    static std::atomic<unsigned> counter{0};
    const auto stamp =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The suffix is appended to the target's own name, so the temporary file sits in the same
    // folder and the rename stays within it.
    fs::path temp = target;
    temp += Ascii(".kw_candelete_" + std::to_string(stamp % 1000000007ull) + "_" + std::to_string(++counter) +
                  ".tmp");
    {
        // Binary mode writes the CR LF from Line as two bytes, with no newline translation.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            result.Error = Translate(u"Cannot create {1}", "Kwensa.export-cannot-create", {name});
            return result;
        }
        WriteExport(out, Format, Rows, Info);
        out.close(); // a full disk may only show here
        // The target has not been touched yet. Only the partial temporary file is removed.
        if (out.fail()) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            result.Error = Translate(u"Cannot write {1}", "Kwensa.export-cannot-write", {name});
            return result;
        }
    }
    std::error_code ec;
    // On success rename replaces an existing target. On failure the temporary file is removed and
    // the system's message goes into the error text.
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        result.Error = Translate(u"Cannot replace {1}: {2}", "Kwensa.export-cannot-replace",
                                 {target.u16string(), Utf8ToUtf16(ec.message())});
        return result;
    }
    result.Ok = true;
    return result;
}

} // namespace kw
