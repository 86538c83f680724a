// Row paths, type extension and size text.
#include "results/ListItem.h"

#include "core/TextCompare.h"
#include "search/SearchTexts.h"

#include <string>

namespace kw {

namespace {

// Widens each byte to one code unit; only ever given the digit strings of std::to_string here.
std::u16string Ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Rounds Num / Den to the nearest integer, ties to even; Num > 0, Den > 0.
std::uint64_t RoundHalfEven(std::uint64_t Num, std::uint64_t Den) {
    const std::uint64_t q = Num / Den, r = Num % Den;
    const std::uint64_t twice = 2 * r; // r < Den <= 2^30, no overflow
    // Ties go to the even quotient: 1536 / 1024 gives q 1, r 512, twice 1024 equal to Den, q odd,
    // so 2; 2560 / 1024 gives q 2 and stays 2.
    if (twice > Den || (twice == Den && (q & 1) != 0)) return q + 1;
    return q;
}

} // namespace

std::u16string UI_Helper_FormatFilesize(std::int64_t FileSizeInB) {
    constexpr std::uint64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
    // Sizes below 1024, negatives included, print as a plain byte count.
    if (FileSizeInB < 1024) return Ascii(std::to_string(FileSizeInB)) + u" B";
    const auto s = static_cast<std::uint64_t>(FileSizeInB);
    // The bounds are inclusive, so exactly 1,048,576 bytes reads "1024 KB", not "1 MB".
    if (s <= MB) return Ascii(std::to_string(RoundHalfEven(s, KB))) + u" KB";
    if (s <= GB) return Ascii(std::to_string(RoundHalfEven(s, MB))) + u" MB";
    // GB is the largest unit: 5 TiB reads "5120 GB".
    return Ascii(std::to_string(RoundHalfEven(s, GB))) + u" GB";
}

TListItemType UI_Helper_GetItemType(const TKwensaListItem& Item) {
    // The ordinal is range-checked before the cast, so no out-of-range value ever becomes a
    // TListItemType.
    if (Item.RowID.empty() || Item.ItemTypeInt < itNone || Item.ItemTypeInt > itEntry) return itNone;
    return static_cast<TListItemType>(Item.ItemTypeInt);
}

std::u16string UI_Helper_GetItemFullPathEx(const TKwensaListItem& Item, TListItemType& Type) {
    // Type is set even when the row is no item and the result is empty.
    Type = UI_Helper_GetItemType(Item);
    switch (Type) {
    case itFile:
    case itFolder:
    case itKey:
        return Item.Path + Item.Name;
    case itEntry:
        return Item.Path + u" : " + Item.Name;
    default:
        return {};
    }
}

std::u16string UI_Helper_GetItemFullPath(const TKwensaListItem& Item) {
    TListItemType type;
    return UI_Helper_GetItemFullPathEx(Item, type);
}

std::u16string UI_Helper_GetItemMainPath(const TKwensaListItem& Item) {
    return UI_Helper_GetItemType(Item) == itNone ? std::u16string() : Item.Path;
}

std::u16string ExtractTypeExt(std::u16string_view FullPath) {
    // The extension begins at the last dot after the last path delimiter.
    const std::size_t dot = FullPath.find_last_of(u".\\:");
    // When the last of these three characters is a delimiter, any dot lies in an earlier
    // component: "a.b\c" has no extension.
    if (dot == std::u16string_view::npos || FullPath[dot] != u'.') return {};
    std::u16string_view ext = TrimBlanks(FullPath.substr(dot));
    // The search starts past the dot, so "x.doc (1)" gives ".doc".
    if (const std::size_t blank = ext.find(u' ', 1); blank != std::u16string_view::npos)
        ext = ext.substr(0, blank);
    return std::u16string(ext);
}

std::u16string IconIDOfType(TListItemType Type) {
    switch (Type) {
    case itFile:
        return u"new_file";
    case itFolder:
        return u"new_folder";
    case itKey:
        return u"new_key";
    case itEntry:
        return u"new_entry";
    default:
        return {};
    }
}

std::u16string HitPlaceText(const TContentHit& Hit, const THitPlaceWords& Words) {
    const std::u16string number = Ascii(std::to_string(Hit.Number));
    auto placed = [&](const std::u16string& Form, const std::u16string& What) {
        return FormatText(Form, {What}) + u": ";
    };
    switch (Hit.Place) {
    case hpLine:
        return placed(Words.Line, number);
    case hpPage:
        return placed(Words.Page, number);
    case hpSlide:
        return placed(Words.Slide, number);
    case hpSheet:
        // A sheet is named by its name, or by its number when it has none.
        return placed(Words.Sheet, Hit.PlaceName.empty() ? number : Hit.PlaceName);
    case hpNone:
        break;
    }
    // hpNone and any place the switch does not name give no prefix.
    return {};
}

std::u16string HitLineText(const TContentHit& Hit) {
    if (Hit.Empty()) return {};
    // Uses the default English place words.
    return HitPlaceText(Hit) + Hit.Text;
}

} // namespace kw
