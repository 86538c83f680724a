// Console switches over the results model, row lines, and the after-search pass.
#include "results/ConsoleResults.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "i18n/Translation.h"

#include <algorithm>

namespace kw {

namespace {

// Tabs and line breaks become spaces, so each row stays on one line and the TSV columns keep their
// places.
std::u16string OneLine(std::u16string s) {
    for (auto& c : s)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return s;
}

// All four boxes start cleared. Words are split at ',' or '|', then trimmed and lower-cased; empty
// words are skipped. Any unknown word gives false, and so does having no word at all: "files,
// keys" sets two boxes, "files|" sets one, and "" gives false.
bool SetShow(std::u16string_view Value, TResultFilters& F) {
    F.chkFilterShowFiles = F.chkFilterShowFolders = F.chkFilterShowKeys = F.chkFilterShowEntries = false;
    bool any = false;
    std::size_t start = 0;
    // The <= lets the piece after the last separator, possibly empty, still be read; end is
    // clamped from npos to the size.
    while (start <= Value.size()) {
        const std::size_t end = std::min(Value.find_first_of(u",|", start), Value.size());
        const std::u16string word = TrimLower(Value.substr(start, end - start));
        if (word == u"files" || word == u"file")
            F.chkFilterShowFiles = true;
        else if (word == u"folders" || word == u"folder")
            F.chkFilterShowFolders = true;
        else if (word == u"keys" || word == u"key")
            F.chkFilterShowKeys = true;
        else if (word == u"entries" || word == u"entry")
            F.chkFilterShowEntries = true;
        else if (!word.empty())
            return false;
        any = any || !word.empty();
        start = end + 1;
    }
    return any;
}

} // namespace

// Unknown names give swNotMine so the caller can offer them elsewhere, and a repeated switch
// overrides the earlier value. --show fills a fresh TResultFilters, so only its type boxes differ
// from the defaults.
TSwitchAnswer TakeConsoleResultSwitch(std::u16string_view Name, std::u16string_view Value,
                                      TConsoleResultOptions& Options, std::u16string& Error) {
    if (Name == u"sort") {
        Options.Sort = SortOptionFromName(Value);
        if (!Options.Sort) {
            Error = Translate(
                u"--sort takes name, name-desc, path, path-desc, size, size-desc, type or type-desc: {1}",
                "Kwensa.cli-bad-sort", {Value});
            return swBadValue;
        }
    } else if (Name == u"filter") {
        Options.Filter = Value;
    } else if (Name == u"hide") {
        Options.Hide = Value;
    } else if (Name == u"show") {
        TResultFilters f;
        if (!SetShow(Value, f)) {
            Error = Translate(u"--show takes files, folders, keys and entries: {1}", "Kwensa.cli-bad-show",
                              {Value});
            return swBadValue;
        }
        Options.Show = f;
    } else if (Name == u"export") {
        // The null device discards the rows whatever their format; it needs no extension.
        const auto format =
            IsNullDevice(Value) ? ExportFormatOfFile(Value).value_or(efText) : ExportFormatOfFile(Value);
        // Reached when the name lacks a .txt, .csv or .html ending and is not the null device.
        if (!format) {
            Error = Translate(u"--export needs a file name ending in .txt, .csv or .html: {1}",
                              "Kwensa.cli-bad-export", {Value});
            return swBadValue;
        }
        Options.ExportFile = Value;
        Options.ExportFormat = *format;
    } else if (Name == u"quiet") {
        Options.Quiet = true;
    } else if (Name == u"tsv") {
        Options.Tsv = true;
    } else if (Name == u"hits") {
        Options.Hits = true;
    } else {
        return swNotMine;
    }
    return swTaken;
}

// TSV rows always have six columns, with the size in decimal bytes. The plain form adds the value
// only when ShowValue is set, and adds the hit line only for rows that have a hit.
std::u16string FormatConsoleRow(const TKwensaListItem& Row, bool ShowValue, bool Tsv, bool Hits) {
    std::u16string line;
    if (Tsv) {
        for (const std::u16string* field : {&Row.ItemTypeStr, &Row.Name, &Row.Path, &Row.EntryValue}) {
            line += OneLine(*field);
            line += u'\t';
        }
        line += Utf8ToUtf16(std::to_string(Row.SizeInt));
        line += u'\t';
        line += OneLine(HitLineText(Row.Hit));
    } else {
        line = OneLine(UI_Helper_GetItemFullPath(Row));
        if (ShowValue) {
            line += u'\t';
            line += OneLine(Row.EntryValue);
        }
        if (Hits && !Row.Hit.Empty()) {
            line += u"\n  ";
            line += OneLine(HitLineText(Row.Hit));
        }
    }
    line += u'\n';
    return line;
}

TConsoleResults::TConsoleResults(TConsoleResultOptions Options,
                                 std::function<void(std::u16string_view)> Write, std::function<void()> Flush)
    : FOptions(std::move(Options)), FWrite(std::move(Write)), FFlush(std::move(Flush)) {
    FModel.FilterInclude = FOptions.Filter;
    FModel.FilterExclude = FOptions.Hide;
    if (FOptions.Show) FModel.Filters = *FOptions.Show;
}

void TConsoleResults::Add(const TSearchResult& Item, bool ShowValue, bool ShowSize) {
    const int before = FModel.Count();
    FModel.Add(Item, ShowValue, ShowSize);
    // The model refuses a row without raising its count, so nothing is written for it. Rows are
    // streamed only when nothing waits for the end of the search and --quiet is off.
    if (FModel.Count() == before || FOptions.AfterSearch() || FOptions.Quiet) return;
    const TKwensaListItemInternal& row = FModel.List().Row(FModel.Count() - 1);
    FWrite(FormatConsoleRow(row.RefData, row.ShowValue, FOptions.Tsv, FOptions.Hits));
}

// Flushing after each batch keeps streamed rows from waiting in the output buffer.
void TConsoleResults::EndUpdate(const char* CallerID) {
    FModel.EndUpdate(CallerID);
    if (FFlush) FFlush();
}

bool TConsoleResults::Finish(const THtmlExportInfo& Info, std::u16string& Error) {
    // In streaming mode every row was already written in Add, so nothing is left to do.
    if (!FOptions.AfterSearch()) return true;
    // The sort is applied before the filter pass, and the visible rows are then read in display
    // order.
    if (FOptions.Sort) FModel.SetSortOption(*FOptions.Sort);
    FModel.UI_ApplySearchFilters();
    const TKwensaList& list = FModel.List();
    if (!FOptions.Quiet) {
        for (int i = 0; i < list.CountVisible(); ++i) {
            const TKwensaListItemInternal& row = list.VisibleRow(i);
            FWrite(FormatConsoleRow(row.RefData, row.ShowValue, FOptions.Tsv, FOptions.Hits));
        }
        if (FFlush) FFlush();
    }
    if (FOptions.ExportFile.empty()) return true;
    // Info is copied so that the hit setting reaches the export without changing the caller's
    // copy.
    THtmlExportInfo info = Info;
    info.Hits = FOptions.Hits;
    // The export takes only the visible rows, in display order, and this happens even with
    // --quiet.
    const TExportResult r =
        ExportResultsToFile(FOptions.ExportFile, FOptions.ExportFormat, list.GetItems(false), info);
    if (!r.Ok) Error = r.Error;
    return r.Ok;
}

} // namespace kw
