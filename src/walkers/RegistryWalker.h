// The registry walker: the worker for one registry work unit. It walks the unit's key tree and
// reports keys matching by name and entries matching by name or by data, filtered by data type.
// The registry itself is reached through TRegistry, so the same walk runs on the real registry and
// on the tests' in-memory one.
#pragma once

#include "matching/TermMatchers.h"
#include "walkers/RegistryAccess.h"
#include "walkers/SearchThread.h"

#include <functional>
#include <span>

namespace kw {

// The result kind (TSearchObject ordinal) that both filters an entry of this data type and labels
// its result: soEntry_REG_SZ for strings, soEntry_REG_NONE for every type without a member of its own.
std::uint8_t RegTypeToKind(std::uint32_t DataType);

// Trimmed, without control characters, at most 128 characters followed by "..." when longer.
std::u16string CleanValueText(std::u16string_view Text);

// Value data read as text: a string up to its first zero character and never beyond the data; the
// strings of a list up to the first empty one (at most MaxCount); a DWORD as unsigned decimal
// (empty when the data is shorter than four bytes).
std::u16string RegDataString(std::span<const std::uint8_t> Data);
std::vector<std::u16string> RegDataStrings(std::span<const std::uint8_t> Data, std::size_t MaxCount = 1000);
std::u16string RegDataDword(std::span<const std::uint8_t> Data);

using TRegQuery = std::function<TMatchKind(std::u16string_view)>;

// The text of an entry's data for its result row. With Query the data is also matched: strings as
// stored, expandable strings as stored and then expanded, string lists one string at a time (the
// text is then the string that decided), DWORDs as their decimal text; only for the data types in
// SearchFor. Other types have an empty text and never match by data.
TMatchKind EntryDataText(std::uint32_t DataType, std::span<const std::uint8_t> Data, std::u16string& Text,
                         bool Query, TSearchObjects SearchFor, const TRegQuery& Match, TRegistry& Registry);

class TSearchThreadReg : public TSearchThread {
public:
    // Runs on the main thread like every worker construction; throws EPatternError for an invalid term.
    TSearchThreadReg(ISearchThreadHost& Host, TRegistry& Registry, const TSearchThreadParams& Params);
    ~TSearchThreadReg() override;

protected:
    void Execute() override;

private:
    // Walks one key: Parent is null for a hive. The key's full display path is Prefix + SubPath.
    void SearchRegKey(TRegKey* Parent, TRegRoot Root, const std::u16string& SubPath, int Depth,
                      const std::u16string& Prefix);
    void SearchEntries(TRegKey& Key, const std::u16string& Full, const std::u16string& Prefix,
                       const std::u16string& SubPath, const TRegKeyInfo& Info);
    void PostRegistryError(const char* What, TRegStatus Code, const std::u16string& Prefix,
                           const std::u16string& SubPath);

    TRegistry& FRegistry;
    TRegQuery FQuery;
    TRegStatus FLastError = RegOk;
    // Reused by every key of the walk; entries are read before the walk descends.
    std::vector<char16_t> FValueName;
    std::vector<std::uint8_t> FValueData;
    std::vector<char16_t> FSubkeyName;
};

} // namespace kw
