// Types shared by the session, the workers, the extractors and the results list.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>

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

// One result as a worker reports it; the session turns it into a row. Nothing is packed into
// text that the receiver would have to take apart again.
struct TFoundItem {
    TSearchObject Kind = soFile; // soFile, soFolder, soKey, or the entry's kind
    std::u16string Path;         // file or folder (folder ending with ""), or the registry key
    std::u16string EntryName;    // registry entries: the entry's name
    std::u16string EntryValue;   // registry entries: the data as text
    std::u16string InnerName;    // archive hits: the name inside the archive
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
