// The console program's results: the same model as the window's list, fed by the session. Without
// result switches the rows stream to the output as they are found; with --sort, --filter, --hide,
// --show or --export the model filters and sorts them after the search, prints the visible rows
// in display order (unless --quiet) and writes the export file.
#pragma once

#include "results/ResultExport.h"
#include "results/ResultsModel.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kw {

struct TConsoleResultOptions {
    std::optional<TSortOption> Sort;
    std::u16string Filter, Hide;
    std::optional<TResultFilters> Show; // only the type boxes are used
    std::u16string ExportFile;
    TExportFormat ExportFormat = efText;
    bool Quiet = false;
    bool Tsv = false;
    bool Hits = false; // a line after each content row, and the hit in the export
    // True when the rows wait for the end of the search.
    bool AfterSearch() const {
        return Sort || !Filter.empty() || !Hide.empty() || Show || !ExportFile.empty();
    }
};

enum TSwitchAnswer : std::uint8_t { swNotMine, swTaken, swBadValue };

// Takes one console switch (name without "--", value after "="): sort, filter, hide, show, export,
// quiet, tsv, hits. swBadValue sets Error to an English message naming the switch.
TSwitchAnswer TakeConsoleResultSwitch(std::u16string_view Name, std::u16string_view Value,
                                      TConsoleResultOptions& Options, std::u16string& Error);

// One row as the console prints it, line feed included: the full path (entries: TAB and the
// value), or with Tsv the type text, name, path, value, size in bytes and hit separated by TABs.
// With Hits a row found by content is followed by a line of two blanks, the hit's place and its
// text (not with Tsv, whose last column holds the same).
std::u16string FormatConsoleRow(const TKwensaListItem& Row, bool ShowValue, bool Tsv, bool Hits = false);

class TConsoleResults final : public ISearchResultsList {
public:
    // Write receives UTF-16 text for standard output; Flush follows each batch.
    TConsoleResults(TConsoleResultOptions Options, std::function<void(std::u16string_view)> Write,
                    std::function<void()> Flush = {});

    TResultsModel& Model() { return FModel; }

    int Count() const override { return FModel.Count(); }
    int VisibleCount() const override { return FModel.VisibleCount(); }
    bool FilterActive() const override { return FModel.FilterActive(); }
    void Clear() override { FModel.Clear(); }
    void BeginUpdate(const char* CallerID) override { FModel.BeginUpdate(CallerID); }
    void EndUpdate(const char* CallerID) override;
    void Add(const TSearchResult& Item, bool ShowValue, bool ShowSize) override;
    int Refused() const override { return FModel.Refused(); }

    // After the search: the filter pass and sort, the rows (unless streamed or quiet) and the
    // export. Info supplies the HTML page's search and ignore lines and date. False with Error
    // when the export failed.
    bool Finish(const THtmlExportInfo& Info, std::u16string& Error);

private:
    TConsoleResultOptions FOptions;
    TResultsModel FModel;
    std::function<void(std::u16string_view)> FWrite;
    std::function<void()> FFlush;
};

} // namespace kw
