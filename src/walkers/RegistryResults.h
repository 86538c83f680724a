// Registry result texts taken apart again, and the filter behind "Hide write protected registry
// search results": a registry result is kept only when the current user could change it.
#pragma once

#include "core/SearchTypes.h"
#include "walkers/RegistryAccess.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

// Splits a key result ("HKEY_CURRENT_USER\Software\Foo\") or an entry result
// ("HKEY_CURRENT_USER\Software\Foo\ : Name<Tab>data") into hive, key path (after the hive, ending
// with "\") and entry name ("@" gives the empty name of the default entry). False when the text
// does not begin with one of the four hive names and a "\".
bool ParseRegistryResult(std::u16string_view Text, TRegRoot& Root, std::u16string& KeyPath,
                         std::u16string& EntryName);

// True for files and folders (kinds 0 and 1). A key (kind 2) or entry (kinds 3 to 12) passes when its
// key opens with full access and, for an entry, the entry still exists. Any failure hides the row.
bool IsAccessibleRegistryHit(TRegistry& Registry, std::uint8_t Kind, std::u16string_view Text);
// The same test on a result as a worker reports it.
bool IsAccessibleRegistryHit(TRegistry& Registry, const TFoundItem& Item);

} // namespace kw
