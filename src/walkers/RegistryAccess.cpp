// Hive names, registry path splitting and the buffer-growing reads shared by every registry user.
#include "walkers/RegistryAccess.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"

#include <algorithm>

namespace kw {

namespace {

struct THiveName {
    std::u16string_view Name;
    TRegRoot Root;
};

constexpr THiveName HiveNames[] = {
    {u"HKEY_CLASSES_ROOT", TRegRoot::rrClassesRoot},
    {u"HKEY_CURRENT_USER", TRegRoot::rrCurrentUser},
    {u"HKEY_LOCAL_MACHINE", TRegRoot::rrLocalMachine},
    {u"HKEY_USERS", TRegRoot::rrUsers},
};

// Compares equal-length strings unit by unit after LowerChar, so "hkey_users" matches
// "HKEY_USERS".
bool SameTextCI(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

// Longest value names and subkey names the registry allows are 16,383 characters.
constexpr std::size_t MaxRegName = 32768;

// Grows to at least double the current size, capped at MaxRegName. A false return, once at the
// cap, tells the caller to stop retrying. Example: a size of 20000 asks for 40000 and gets 32768.
bool Grow(std::vector<char16_t>& Buf, std::size_t Want) {
    Want = std::max(Want, Buf.size() * 2);
    if (Want > MaxRegName) Want = MaxRegName;
    if (Want <= Buf.size()) return false;
    Buf.resize(Want);
    return true;
}

bool Grow(std::vector<std::uint8_t>& Buf, std::size_t Want) {
    // The byte buffer starts at no less than 256 bytes, so an empty or tiny buffer still grows
    // usefully.
    Want = std::max<std::size_t>({Want, Buf.size() * 2, 256});
    if (Want > MaxRegBuffer) Want = MaxRegBuffer;
    if (Want <= Buf.size()) return false;
    Buf.resize(Want);
    return true;
}

} // namespace

TRegRoot RegRootFromName(std::u16string_view Name) {
    for (const THiveName& h : HiveNames)
        if (SameTextCI(Name, h.Name)) return h.Root;
    return TRegRoot::rrNone;
}

std::u16string_view RegRootName(TRegRoot Root) {
    for (const THiveName& h : HiveNames)
        if (h.Root == Root) return h.Name;
    return {};
}

TRegStatus ReadValueGrowing(TRegKey& Key, std::uint32_t Index, std::vector<char16_t>& NameBuf,
                            std::uint32_t& NameLen, std::uint32_t& Type, std::vector<std::uint8_t>& DataBuf,
                            std::uint32_t& DataLen) {
    // An empty name buffer would double to 0, so it starts at one unit.
    if (NameBuf.empty()) NameBuf.resize(1);
    for (;;) {
        TRegStatus st = Key.ReadValue(Index, NameBuf, NameLen, Type, DataBuf, DataLen);
        // Success, RegNoMoreItems and every other error go back to the caller unchanged; only
        // RegMoreData retries.
        if (st != RegMoreData) return st;
        // Both buffers may be too small; without fresh sizes, doubling both is bounded by the caps.
        TRegKeyInfo info;
        std::size_t nameWant = 0, dataWant = 0;
        if (Key.QueryInfo(info) == RegOk) {
            // The +1 leaves room for the terminating zero. If QueryInfo fails, both wants stay 0
            // and only the doubling applies.
            nameWant = std::size_t{info.MaxValueNameLen} + 1;
            dataWant = info.MaxValueLen;
        }
        bool grewName = Grow(NameBuf, nameWant);
        bool grewData = Grow(DataBuf, dataWant);
        // When neither buffer can grow because both are at their caps, RegMoreData is returned
        // instead of looping forever.
        if (!grewName && !grewData) return st;
    }
}

TRegStatus ReadSubkeyNameGrowing(TRegKey& Key, std::uint32_t Index, std::vector<char16_t>& NameBuf,
                                 std::uint32_t& NameLen) {
    if (NameBuf.empty()) NameBuf.resize(1);
    for (;;) {
        TRegStatus st = Key.ReadSubkeyName(Index, NameBuf, NameLen);
        if (st != RegMoreData) return st;
        TRegKeyInfo info;
        std::size_t want = 0;
        if (Key.QueryInfo(info) == RegOk) want = std::size_t{info.MaxSubKeyLen} + 1;
        // Stops with RegMoreData once the name buffer has reached MaxRegName.
        if (!Grow(NameBuf, want)) return st;
    }
}

bool SplitRegistryPath(std::u16string_view Path, TRegRoot& Root, std::u16string& KeyPath) {
    Path = TrimBlanks(Path);
    std::size_t slash = Path.find(u'\\');
    // With no backslash, substr takes the whole text, so "HKEY_USERS" alone gives its hive with an
    // empty KeyPath.
    Root = RegRootFromName(TrimBlanks(Path.substr(0, slash)));
    KeyPath.clear();
    if (Root == TRegRoot::rrNone) return false;
    if (slash != std::u16string_view::npos) {
        KeyPath = TrimBlanks(Path.substr(slash + 1));
        if (!KeyPath.empty() && KeyPath.back() != u'\\') KeyPath += u'\\';
    }
    return true;
}

std::vector<std::u16string> ListSubkeys(TRegistry& Registry, std::u16string_view Path) {
    std::vector<std::u16string> list;
    TRegRoot root;
    std::u16string keyPath;
    if (!SplitRegistryPath(Path, root, keyPath)) return list;
    std::unique_ptr<TRegKey> key = Registry.OpenRead(root, keyPath);
    if (!key) return list;
    // Built from the trimmed original text, so each result keeps the hive name as the caller wrote
    // it.
    std::u16string base(TrimBlanks(Path));
    if (base.empty() || base.back() != u'\\') base += u'\\';
    TRegKeyInfo info;
    TRegStatus st = key->QueryInfo(info);
    // RegMoreData from QueryInfo still counts as usable counts and sizes.
    if (st != RegOk && st != RegMoreData) return list;
    std::vector<char16_t> nameBuf(std::size_t{info.MaxSubKeyLen} + 1);
    for (std::uint32_t i = 0; i < info.SubKeys; ++i) {
        std::uint32_t len = 0;
        // A subkey that fails to read or has an empty name is skipped; the loop goes on to the
        // next index.
        if (ReadSubkeyNameGrowing(*key, i, nameBuf, len) != RegOk || len == 0) continue;
        list.push_back(base + std::u16string(nameBuf.data(), len) + u'\\');
    }
    return list;
}

} // namespace kw
