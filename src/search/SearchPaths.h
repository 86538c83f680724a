// The request's text rules: size texts, term-list preparation, start/exclude path normalisation,
// path syntax checks and source counting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

using TStringList = std::vector<std::u16string>;

// Limits that keep a request within what one search can hold. They cut without stopping the
// search, so every cut is reported and the user learns what was left out.
inline constexpr std::size_t MaxListPieces = 1024; // terms or paths taken from one "|" list
inline constexpr int MaxResultLimit = 4999;
inline constexpr int DefaultResultLimit = 999;

enum TLimitKind : std::uint8_t {
    lkSearchTerms,  // Given terms, Used kept
    lkIgnoreTerms,  // likewise
    lkStartPaths,   // Given paths, Used kept, Item the first one left out
    lkExcludePaths, // likewise
    lkResultLimit,  // Given the limit asked for, Used the one applied
    lkMissingPath,  // Item a start path that does not exist
};

// One thing a limit cut, or one start path that is not there: one line for the search log and
// the console's error output.
struct TLimitNotice {
    TLimitKind Kind = lkSearchTerms;
    std::uint64_t Given = 0, Used = 0;
    std::u16string Item;
    bool operator==(const TLimitNotice&) const = default;
};
using TLimitNotices = std::vector<TLimitNotice>;

// The notice as a translated line for the search log.
std::u16string LimitNoticeText(const TLimitNotice& Notice);

// The result-limit text as Start applies it: not a whole number gives 999, anything above 4999
// gives 4999 and a notice.
int ReadResultLimit(std::u16string_view Text, TLimitNotices& Notices);

// "10 MB", "10MB", "10mb" -> 10,485,760 (units in powers of 1024); Error for "100b", "1.5 MB",
// an empty text or a value that does not fit 64 bits.
std::uint64_t ParseSizeText(std::u16string_view Text, bool& Error);

// Masks, regular expressions and terms with "\" are kept as typed; other terms are lower-cased and
// a term containing another one is dropped ("report", "report 2023" -> "report"). Sorted,
// case-insensitive duplicates removed.
void PrepareTermList(TStringList& Terms);

// Environment lookup used by %NAME% expansion; the platform installs its own at start-up.
void SetEnvironmentLookup(std::function<std::u16string(std::u16string_view Name)> Lookup);
// Replaces the first %NAME% by the variable's value (missing: removed).
std::u16string ExpandEnvVar(std::u16string_view Text);

void NormalizePathList(TStringList& Paths);
void ReducePathList(TStringList& Paths);

int CountFileSystemSources(const TStringList& Paths);
int CountRegistrySources(const TStringList& Paths);

bool IsValidLocalPath(std::u16string_view p);
bool IsValidFilePathOrUNC(std::u16string_view p);
bool IsRegistryRootName(std::u16string_view s);
bool IsValidRegistryPath(std::u16string_view p);
bool IsValidSourcePath(std::u16string_view p);

// Case-insensitive sort with duplicates (ignoring case) removed, first spelling kept.
void SortUniqueText(TStringList& List);

// p trimmed and lower-cased, with "\" appended when missing.
std::u16string PathWithSlashLower(std::u16string_view p);

} // namespace kw
