// Entry names of RAR archives (RAR 1.5-4.x and RAR 5 layouts), read from the block headers only:
// nothing is decompressed and packed data is jumped over.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "extract/ExtractBudget.h"

namespace kw {

class TByteSource;

class TRarReader {
public:
    // Appends the file names (folders left out) to List. Returns "" on success, otherwise one of
    // "Can not open rar file.", "Wrong rar file format.", "Can not read rar MAIN_HEAD block",
    // "Malformed vint"; names found before the failure stay in List. The walk ends early when the
    // budget runs out; Status, when given, receives esTimeLimit or esStopped then, and
    // esEncrypted when the names themselves are encrypted.
    static std::string GetFileNames(const std::u16string& fName, std::vector<std::u16string>& List,
                                    const TExtractBudget& Budget, TExtractStatus* Status = nullptr);
    static std::string GetFileNames(TByteSource& Src, std::vector<std::u16string>& List,
                                    const TExtractBudget& Budget, TExtractStatus* Status = nullptr);

    // Up to count bytes from position from, never beyond the end of arr.
    static std::span<const std::uint8_t> GetNBytes(std::span<const std::uint8_t> arr, std::uint64_t from,
                                                   std::uint64_t count);
    // Little-endian unsigned number of count (at most 8) bytes; missing bytes count as 0.
    static std::uint64_t GetIntBytes(std::span<const std::uint8_t> arr, std::uint64_t from, unsigned count);
    // Bytes as upper-case hexadecimal text.
    static std::string Bin2Str(std::span<const std::uint8_t> arr);
    // Each byte to the character with that code.
    static std::u16string B2S(std::span<const std::uint8_t> arr);
    enum TVIntResult { vrOk, vrTruncated, vrMalformed };
    // A vint (7 bits per byte, low group first, top bit = more follows) of at most maxBytes bytes
    // at pos; pos moves past it. Reading stops after maxBytes bytes. vrTruncated when the bytes
    // run out first, vrMalformed when the value does not fit in 64 bits.
    static TVIntResult ReadRarVInt(std::span<const std::uint8_t> arr, std::uint64_t& pos, unsigned maxBytes,
                                   std::uint64_t& Value);
};

// Names of the files in a .rar archive; none on any error (esUnreadable, esNotThisFormat,
// esDamaged), those read so far when the budget runs out.
TExtractNames RarEntryNames(const std::u16string& Path, const TExtractBudget& Budget);

} // namespace kw
