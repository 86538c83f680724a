// RAR signature test, dispatch to the RAR 4 and RAR 5 header walks, and their byte helpers.
#include "extract/RarReader.h"

#include <algorithm>

#include "extract/ByteSource.h"
#include "extract/Rar4Headers.h"
#include "extract/Rar5Headers.h"

namespace kw {

// Returns an empty span when from is at or past the end; otherwise count is clipped to what
// remains, so from 5 and count 4 on 7 bytes gives the last 2 bytes.
std::span<const std::uint8_t> TRarReader::GetNBytes(std::span<const std::uint8_t> arr, std::uint64_t from,
                                                    std::uint64_t count) {
    if (from >= arr.size()) return {};
    return arr.subspan(static_cast<size_t>(from),
                       static_cast<size_t>(std::min<std::uint64_t>(count, arr.size() - from)));
}

std::uint64_t TRarReader::GetIntBytes(std::span<const std::uint8_t> arr, std::uint64_t from, unsigned count) {
    std::uint64_t v = 0;
    // Capping count at 8 keeps every shift below 64, and bytes cut off by the end of arr add
    // nothing, so {34, 12} read at 0 with count 4 gives 1234 hex.
    const auto b = GetNBytes(arr, from, std::min(count, 8u));
    for (size_t i = 0; i < b.size(); ++i)
        v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    return v;
}

std::string TRarReader::Bin2Str(std::span<const std::uint8_t> arr) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(arr.size() * 2);
    for (std::uint8_t b : arr) {
        r += Hex[b >> 4];
        r += Hex[b & 15];
    }
    return r;
}

std::u16string TRarReader::B2S(std::span<const std::uint8_t> arr) {
    return std::u16string(arr.begin(), arr.end());
}

TRarReader::TVIntResult TRarReader::ReadRarVInt(std::span<const std::uint8_t> arr, std::uint64_t& pos,
                                                unsigned maxBytes, std::uint64_t& Value) {
    Value = 0;
    for (unsigned i = 0; i < maxBytes; ++i) {
        if (pos >= arr.size()) return vrTruncated;
        const std::uint8_t b = arr[static_cast<size_t>(pos++)];
        const std::uint64_t bits = b & 0x7F;
        const unsigned shift = 7 * i;
        // Byte i is shifted by 7*i. On the tenth byte the shift is 63, so only its lowest bit
        // fits; any higher bit there gives vrMalformed instead of silently losing bits.
        if (shift >= 64 ? bits != 0 : (shift > 57 && (bits >> (64 - shift)) != 0)) return vrMalformed;
        if (shift < 64) Value |= bits << shift;
        if (!(b & 0x80)) return vrOk;
    }
    // When maxBytes bytes all carry the continuation bit, the value gathered so far is still
    // returned as vrOk.
    return vrOk;
}

std::string TRarReader::GetFileNames(TByteSource& Src, std::vector<std::u16string>& List,
                                     const TExtractBudget& Budget, TExtractStatus* Status) {
    // A local target when Status is null, so both walks can always write through a reference.
    TExtractStatus ignored = esOk;
    TExtractStatus& status = Status ? *Status : ignored;
    status = esOk;
    std::uint8_t sig[8];
    // On a file shorter than 8 bytes, head holds only what was read, so neither signature
    // comparison can match.
    const size_t got = Src.ReadAt(0, sig, 8);
    const std::span<const std::uint8_t> head(sig, got);
    // The two signatures differ in their seventh byte, so a file can match at most one of them.
    if (Bin2Str(GetNBytes(head, 0, 7)) == "526172211A0700")
        return TRar4::GetFileNames(Src, List, Budget, status);
    if (Bin2Str(GetNBytes(head, 0, 8)) == "526172211A070100")
        return TRar5::GetFileNames(Src, List, Budget, status);
    return "Wrong rar file format.";
}

std::string TRarReader::GetFileNames(const std::u16string& fName, std::vector<std::u16string>& List,
                                     const TExtractBudget& Budget, TExtractStatus* Status) {
    TFileSource src(fName);
    if (!src.Ok()) return "Can not open rar file.";
    return GetFileNames(src, List, Budget, Status);
}

TExtractNames RarEntryNames(const std::u16string& Path, const TExtractBudget& Budget) {
    TExtractNames r;
    try {
        if ((r.Status = Budget.Check()) != esOk) return r;
        TFileSource src(Path);
        if (!src.Ok()) {
            r.Status = esUnreadable;
            return r;
        }
        const std::string error = TRarReader::GetFileNames(src, r.Names, Budget, &r.Status);
        if (!error.empty()) {
            r.Names.clear();
            // Only the wrong-format text maps to esNotThisFormat; every other error text means
            // esDamaged, and the names read before it are dropped.
            r.Status = error == "Wrong rar file format." ? esNotThisFormat : esDamaged;
        }
    } catch (...) {
        r.Names.clear();
        r.Status = esUnreadable;
    }
    return r;
}

} // namespace kw
