// Saving the visible rows of the results list as text, CSV or HTML: UTF-8 with a byte-order
// mark, CR LF after every line. The writers take a stream; ExportResultsToFile replaces a file
// only once the new one is complete.
#pragma once

#include "results/ListItem.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

enum TExportFormat : std::uint8_t { efText, efCsv, efHtml };

// What the HTML page says besides the rows. The captions come translated from the window; the
// defaults are the English texts.
struct THtmlExportInfo {
    std::vector<std::u16string> SearchLines; // the search box, empty lines included
    std::vector<std::u16string> IgnoreLines; // the ignore box
    std::u16string SearchTermsCaption = u"Search terms:";
    std::u16string IgnoreCaption = u"Ignore any data matching these search terms:";
    std::u16string ResultsCaption = u"Search results:";
    // The website named in the head and the paragraph: the one the About page links to (a
    // setting), handed in by the caller.
    std::u16string Website;
    std::u16string IsoDate;  // "YYYY-MM-DD"
    std::u16string LongDate; // "dddd, mmmm d, yyyy" in the user's language
    // With hits, every format gains each row's hit: text after the full path, a fourth CSV
    // field, and an HTML column under a head row with these captions.
    bool Hits = false;
    std::u16string NameCaption = u"Name";
    std::u16string PathCaption = u"Path";
    std::u16string TypeCaption = u"Type";
    std::u16string HitCaption = u"Hit";
};

// Today's date for the page; LongDate with English names, which the window replaces with the
// user's locale names.
void SetExportDate(THtmlExportInfo& Info, int Year, int Month, int Day);

std::u16string HtmlEncode(std::u16string_view Text);

// Case-insensitive order of the text and CSV lines (characters ranked as in the logical order,
// digits as characters), stable for equal lines.
int CompareExportLines(std::u16string_view a, std::u16string_view b);

// A hit's place and text escaped for a page, the matched terms inside <mark>.
std::u16string HtmlHit(const TContentHit& Hit);

// Rows in display order. Text and CSV sort their lines; HTML keeps the order. With Hits a text
// line ends with a TAB and the hit, a CSV line with a fourth field.
void WriteTextExport(std::ostream& Out, const std::vector<TKwensaListItem>& Rows, bool Hits = false);
void WriteCsvExport(std::ostream& Out, const std::vector<TKwensaListItem>& Rows, bool Hits = false);
void WriteHtmlExport(std::ostream& Out, const std::vector<TKwensaListItem>& Rows,
                     const THtmlExportInfo& Info);
void WriteExport(std::ostream& Out, TExportFormat Format, const std::vector<TKwensaListItem>& Rows,
                 const THtmlExportInfo& Info);

// The format of a file name by its extension (.txt, .csv, .html or .htm, any case).
std::optional<TExportFormat> ExportFormatOfFile(std::u16string_view FileName);
// The save dialog's rule: the format's extension is appended unless the name already has it
// ("list.csv" saved as text becomes "list.csv.txt").
std::u16string ExportFileNameFor(std::u16string_view FileName, TExportFormat Format);

struct TExportResult {
    bool Ok = false;
    std::u16string Error; // English, for the log or the console
};

// The null device ("NUL", also with an extension or a folder before it, as Windows reads it).
bool IsNullDevice(std::u16string_view FileName);

// Writes a temporary file beside FileName and renames it over FileName, so a failed write never
// leaves a truncated list behind. The null device takes the list as it is (nothing is written).
// A refusal names FileName and, where it is known, why.
TExportResult ExportResultsToFile(std::u16string_view FileName, TExportFormat Format,
                                  const std::vector<TKwensaListItem>& Rows, const THtmlExportInfo& Info);

} // namespace kw
