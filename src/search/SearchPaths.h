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
