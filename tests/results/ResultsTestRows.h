// Rows shared by the results tests: results as the session hands them over.
#pragma once

#include "core/CaseFolding.h"
#include "results/ResultsModel.h"

#include <string>
#include <vector>

namespace kw::test {

// Fills a result as the session hands it over. Size is kept only for files, and ItemTypeStr gets a
// fixed text per kind. Any kind other than file, folder and key gets REG_SZ. The key's text is
// what the registry text-filter case reads.
inline TSearchResult Result(TListItemType Type, std::u16string Name, std::u16string Path,
                            std::uint64_t Size = 0, std::u16string Value = {}) {
    TSearchResult r;
    r.Name = std::move(Name);
    r.Path = std::move(Path);
    r.ItemType = Type;
    r.FileSize = Type == itFile ? Size : 0;
    r.EntryValue = std::move(Value);
    r.ItemTypeStr = Type == itFile     ? u"File"
                    : Type == itFolder ? u"Folder"
                    : Type == itKey    ? u"Registry key"
                                       : u"REG_SZ";
    return r;
}

inline TKwensaListItem Item(std::u16string RowID, std::u16string Name, std::u16string Path,
                            TListItemType Type) {
    TKwensaListItem i;
    i.RowID = std::move(RowID);
    i.Name = std::move(Name);
    i.Path = std::move(Path);
    i.ItemTypeInt = Type;
    return i;
}

// All adds sit inside one BeginUpdate/EndUpdate pair with the same tag. The two flags are set from
// whether the row is an entry and whether it is a file.
inline void AddAll(TResultsModel& M, const std::vector<TSearchResult>& Rows) {
    M.BeginUpdate("test");
    for (const TSearchResult& r : Rows)
        M.Add(r, r.ItemType == itEntry, r.ItemType == itFile);
    M.EndUpdate("test");
}

// Names of the visible rows in display order.
inline std::vector<std::string> VisibleNames(const TResultsModel& M) {
    std::vector<std::string> out;
    for (const TKwensaListItem& i : M.List().GetItems(false))
        out.push_back(Utf16ToUtf8(i.Name));
    return out;
}

} // namespace kw::test
