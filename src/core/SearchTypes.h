// Types shared by the session, the workers, the extractors and the results list.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kw {

// What a search looks for; the ordinal also travels as the result kind of a result message.
enum TSearchObject : std::uint8_t {
    soFile,
    soFolder,
    soKey,
    soEntry,
    soData,
    soEntry_REG_BINARY,
    soEntry_REG_DWORD,
    soEntry_REG_QWORD,
    soEntry_REG_EXPAND_SZ,
    soEntry_REG_MULTI_SZ,
    soEntry_REG_SZ,
    soEntry_REG_LINK,
    soEntry_REG_NONE,
    soFilenameNoPath,
    soEntrynameNoKey,
};

// A small bit set over an enumeration, standing in for a Pascal-style "set of".
template <typename E, typename Bits> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> items) {
        for (E e : items)
            Include(e);
    }
    constexpr bool Contains(E e) const { return (FBits >> static_cast<unsigned>(e)) & 1u; }
    constexpr void Include(E e) { FBits = static_cast<Bits>(FBits | (Bits{1} << static_cast<unsigned>(e))); }
    constexpr void Exclude(E e) { FBits = static_cast<Bits>(FBits & ~(Bits{1} << static_cast<unsigned>(e))); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr Bits Raw() const { return FBits; }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    Bits FBits = 0;
};

using TSearchObjects = TEnumSet<TSearchObject, std::uint16_t>;

// The unit a content hit's place counts in; hpNone where the format has no such unit.
enum THitPlace : std::uint8_t { hpNone, hpLine, hpPage, hpSlide, hpSheet };

// A matched term inside a hit's text, in UTF-16 code units.
struct THitSpan {
    std::uint32_t Start = 0;
    std::uint32_t Length = 0;
    bool operator==(const THitSpan&) const = default;
};

// Where a file found by its content matched first: the line around the match as it is shown
// (one line, a bounded length), the matched terms inside it, and the line, page, slide or sheet.
struct TContentHit {
    std::u16string Text;
    std::vector<THitSpan> Spans; // ascending, not overlapping, inside Text
    THitPlace Place = hpNone;
    std::uint32_t Number = 0; // 1-based line, page or slide number
    std::u16string PlaceName; // a sheet's name
    bool Empty() const { return Text.empty(); }
};

// One result as a worker reports it; the session turns it into a row. Nothing is packed into
// text that the receiver would have to take apart again.
struct TFoundItem {
    TSearchObject Kind = soFile; // soFile, soFolder, soKey, or the entry's kind
    std::u16string Path;         // file or folder (folder ending with ""), or the registry key
    std::u16string EntryName;    // registry entries: the entry's name
    std::u16string EntryValue;   // registry entries: the data as text
    std::u16string InnerName;    // archive hits: the name inside the archive
    TContentHit Hit{};           // files found by their content: where the first hit is
};

enum TListItemType : std::uint8_t { itNone, itFile, itFolder, itKey, itEntry };

enum TFileSizeSearchMode : std::uint8_t { fsmNone, fsmOnlyBigger, fsmOnlySmaller, fsmOnlyEqual };

enum TSearchInsideFile : std::uint8_t {
    sifZip,
    sifRar,
    sif7z,
    sifDoc,
    sifPdf,
    sifOdt,
    sifEpub,
    sifText,
    sifMail
};
using TSearchInsideFiles = TEnumSet<TSearchInsideFile, std::uint16_t>;

enum TThreadStatus : std::uint8_t { tsCreated, tsRunning, tsCompleted };

} // namespace kw
