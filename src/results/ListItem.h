// One row of the results list as the host and the list exchange it, and the routines that turn a
// row into its paths, its type extension and its size text.
#pragma once

#include "core/SearchTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

struct TKwensaListItem {
    std::u16string RowID; // unique per row; empty: no item
    std::u16string Name;
    std::u16string Path; // containing folder or key, ending with "\"
    std::u16string EntryValue;
    std::u16string ItemTypeStr;
    std::int32_t ItemTypeInt = 0; // TListItemType ordinal
    std::u16string SizeStr;
    std::uint64_t SizeInt = 0;
    std::u16string IconID; // "new_file", "new_folder", "new_key", "new_entry" or empty
    TContentHit Hit{};     // rows found by content: where the first hit is
};

// How a hit's place reads, "{1}" standing for its number or a sheet's name. The console and the
// exports keep these English words; the window gives its language's.
struct THitPlaceWords {
    std::u16string Line = u"line {1}";
    std::u16string Page = u"page {1}";
    std::u16string Slide = u"slide {1}";
    std::u16string Sheet = u"sheet {1}";
};

// A hit's place as the console and the exports write it before the hit text: "line 12: ",
// "page 3: ", "slide 2: ", "sheet Budget: ", or nothing.
std::u16string HitPlaceText(const TContentHit& Hit, const THitPlaceWords& Words = {});
// The place and the hit text on one line; empty for a row without a hit.
std::u16string HitLineText(const TContentHit& Hit);

// Byte count as " B", " KB", " MB" or " GB" text, rounded to the nearest integer, ties to even.
std::u16string UI_Helper_FormatFilesize(std::int64_t FileSizeInB);

// itNone for an empty RowID or an ordinal outside the type range.
TListItemType UI_Helper_GetItemType(const TKwensaListItem& Item);
// Path + Name; for entries Path + " : " + Name; empty for no item.
std::u16string UI_Helper_GetItemFullPath(const TKwensaListItem& Item);
std::u16string UI_Helper_GetItemFullPathEx(const TKwensaListItem& Item, TListItemType& Type);
// Path: a file's folder, a folder's or key's parent, an entry's key; empty for no item.
std::u16string UI_Helper_GetItemMainPath(const TKwensaListItem& Item);

// The extension of a full path with its dot, trimmed, cut before a blank that follows its first
// character ("b.txt" -> ".txt", "a.tar x" -> ".tar"); empty when there is none.
std::u16string ExtractTypeExt(std::u16string_view FullPath);

// The icon name of a row type.
std::u16string IconIDOfType(TListItemType Type);

} // namespace kw
