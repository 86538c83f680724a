// The registry as the registry walker, the work-unit planner and the result filter see it: open a
// key, ask for its counts and longest sizes, read a value or a subkey name by index. The program
// hands these calls the Windows registry; tests hand them an in-memory registry.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

enum class TRegRoot : std::uint8_t { rrNone, rrClassesRoot, rrCurrentUser, rrLocalMachine, rrUsers };

// Data types as the registry stores them (the numeric values are the registry's own).
enum TRegDataType : std::uint32_t {
    rdtNone = 0,
    rdtString = 1,
    rdtExpandString = 2,
    rdtBinary = 3,
    rdtDword = 4,
    rdtDwordBigEndian = 5,
    rdtLink = 6,
    rdtMultiString = 7,
    rdtResourceList = 8,
    rdtQword = 11,
};

// Status codes of the registry calls, with the values Windows uses, so log lines show the real code.
using TRegStatus = std::int32_t;
inline constexpr TRegStatus RegOk = 0;
inline constexpr TRegStatus RegFileNotFound = 2;
inline constexpr TRegStatus RegAccessDenied = 5;
inline constexpr TRegStatus RegInvalidParameter = 87;
inline constexpr TRegStatus RegMoreData = 234;
inline constexpr TRegStatus RegNoMoreItems = 259;

// "hkey_current_user" and the other full hive names, ignoring case; rrNone for anything else.
TRegRoot RegRootFromName(std::u16string_view Name);
// The full upper-case hive name ("HKEY_CURRENT_USER"); empty for rrNone.
std::u16string_view RegRootName(TRegRoot Root);

struct TRegKeyInfo {
    std::uint32_t SubKeys = 0;
    std::uint32_t MaxSubKeyLen = 0; // characters, without a terminating zero
    std::uint32_t Values = 0;
    std::uint32_t MaxValueNameLen = 0; // characters, without a terminating zero
    std::uint32_t MaxValueLen = 0;     // bytes
};

// One open key. Closed when destroyed; used only on the thread that opened it.
class TRegKey {
public:
    virtual ~TRegKey() = default;

    virtual TRegStatus QueryInfo(TRegKeyInfo& Info) = 0;

    // Reads the value at Index into the caller's buffers. NameBuf must leave room for a terminating
    // zero. On success NameLen is the name's length (0 for the default value) and DataLen the number
    // of bytes written. RegMoreData when the name or the data does not fit (the value grew since
    // QueryInfo); RegNoMoreItems past the last value.
    virtual TRegStatus ReadValue(std::uint32_t Index, std::span<char16_t> NameBuf, std::uint32_t& NameLen,
                                 std::uint32_t& Type, std::span<std::uint8_t> DataBuf,
                                 std::uint32_t& DataLen) = 0;

    // Reads the name of the subkey at Index; the same buffer rules as ReadValue.
    virtual TRegStatus ReadSubkeyName(std::uint32_t Index, std::span<char16_t> NameBuf,
                                      std::uint32_t& NameLen) = 0;

    // Opens a direct subkey for reading in the 64-bit view; null when that fails.
    virtual std::unique_ptr<TRegKey> OpenSubkey(std::u16string_view Name) = 0;

    // Whether a value of this name exists (the empty name is the default value).
    virtual bool ValueExists(std::u16string_view Name) = 0;
};

class TRegistry {
public:
    virtual ~TRegistry() = default;

    // Path is relative to the hive, with or without surrounding backslashes; empty opens the hive.
    // Read access in the 64-bit view; null when the key is missing or cannot be read.
    virtual std::unique_ptr<TRegKey> OpenRead(TRegRoot Root, std::u16string_view Path) = 0;

    // The same with every access right, without creating the key: null when the current user could
    // not change it.
    virtual std::unique_ptr<TRegKey> OpenFullAccess(TRegRoot Root, std::u16string_view Path) = 0;

    // Expands %NAME% references as the system does for expandable strings: known variables are
    // replaced, unknown ones stay as written.
    virtual std::u16string ExpandEnvironment(std::u16string_view Text) = 0;
};

// Reads the value or subkey name at Index into buffers that the caller keeps for the whole key,
// sized from QueryInfo. When the key changed since then and the entry no longer fits, the key is
// asked again for its longest sizes and the buffers grow (up to MaxRegBuffer bytes of data), so a
// value that grew while the walk ran is still read rather than lost.
inline constexpr std::size_t MaxRegBuffer = 64u << 20;
TRegStatus ReadValueGrowing(TRegKey& Key, std::uint32_t Index, std::vector<char16_t>& NameBuf,
                            std::uint32_t& NameLen, std::uint32_t& Type, std::vector<std::uint8_t>& DataBuf,
                            std::uint32_t& DataLen);
TRegStatus ReadSubkeyNameGrowing(TRegKey& Key, std::uint32_t Index, std::vector<char16_t>& NameBuf,
                                 std::uint32_t& NameLen);

// Splits "hkey_current_user\software\foo\" into its hive and the key path after the first "\"
// (trimmed, ending with "\" unless empty). False when the root is not a hive name.
bool SplitRegistryPath(std::u16string_view Path, TRegRoot& Root, std::u16string& KeyPath);

// Path followed by each immediate subkey name and "\", for the work-unit planner; empty when the
// key cannot be opened.
std::vector<std::u16string> ListSubkeys(TRegistry& Registry, std::u16string_view Path);

} // namespace kw
