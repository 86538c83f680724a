// One result on its way from a worker's message to the results list, and the display rules that
// turn a reported item into name, path, value and type.
#pragma once

#include "core/SearchTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kw {

struct TSearchResult {
    std::u16string Name;
    std::u16string Path; // display form, ending with "\"
    std::u16string EntryValue;
    int IconIndex = 0; // 0 file, 1 folder, 2 key, 3 entry
    TListItemType ItemType = itNone;
    std::u16string ItemTypeStr;
    std::uint64_t FileSize = 0;
    TContentHit Hit{}; // files found by their content
};

// The translated type names, read once at the start of each search.
struct TResultTypeNames {
    std::u16string File = u"File";
    std::u16string Folder = u"Folder";
    std::u16string Key = u"Registry key";
    std::u16string Entry = u"Registry entry";
};

std::u16string DisplayPath(std::u16string_view p);
std::u16string ParentPath(std::u16string_view p);
std::u16string LastPathName(std::u16string_view p);

// Builds the row record for a result a worker reported. FileSize reads the size of a file result.
TSearchResult MakeSearchResult(const TFoundItem& Item, const TResultTypeNames& Names,
                               const std::function<std::uint64_t(std::u16string_view)>& FileSize);

// The row's full path as the results list names it: Path + Name, for an entry Path + " : " + Name.
std::u16string ResultFullPath(const TSearchResult& R);

} // namespace kw
