// Registry result parsing and the write-protection filter of the result queue.
#include "walkers/RegistryResults.h"

#include "core/SearchTypes.h"

namespace kw {

bool ParseRegistryResult(std::u16string_view Text, TRegRoot& Root, std::u16string& KeyPath,
                         std::u16string& EntryName) {
    Root = TRegRoot::rrNone;
    KeyPath.clear();
    EntryName.clear();
    std::size_t slash = Text.find(u'\\');
    // Too short to begin with a hive name: fails before any name comparison.
    if (slash == std::u16string_view::npos || slash + 1 <= 7) return false;
    Root = RegRootFromName(Text.substr(0, slash));
    if (Root == TRegRoot::rrNone) return false;
    std::u16string_view rest = Text.substr(slash + 1);
    std::size_t sep = rest.find(u"\\ :");
    if (sep == std::u16string_view::npos) {
        KeyPath = rest;
        return true;
    }
    KeyPath = rest.substr(0, sep + 1);
    std::u16string_view name = sep + 4 <= rest.size() ? rest.substr(sep + 4) : std::u16string_view{};
    std::size_t tab = name.find(u'\t');
    // A tab at index 0 is not cut, so the name then still holds the tab and the data.
    if (tab != std::u16string_view::npos && tab > 0) name = name.substr(0, tab);
    EntryName = name == u"@" ? std::u16string() : std::u16string(name);
    return true;
}

namespace {

bool KeyOrEntryWritable(TRegistry& Registry, std::uint8_t Kind, TRegRoot Root, const std::u16string& KeyPath,
                        const std::u16string& EntryName) {
    try {
        std::unique_ptr<TRegKey> key = Registry.OpenFullAccess(Root, KeyPath);
        if (!key) return false;
        // A key only needs to open with full access. An entry must also still exist under it.
        if (Kind == soKey) return true;
        return key->ValueExists(EntryName);
    } catch (...) {
        return false;
    }
}

} // namespace

bool IsAccessibleRegistryHit(TRegistry& Registry, std::uint8_t Kind, std::u16string_view Text) {
    if (Kind == soFile || Kind == soFolder) return true;
    TRegRoot root;
    std::u16string keyPath, entryName;
    if (!ParseRegistryResult(Text, root, keyPath, entryName)) return false;
    // A key result that carries an entry part is malformed for its kind and is hidden.
    if (Kind == soKey && !entryName.empty()) return false;
    return KeyOrEntryWritable(Registry, Kind, root, keyPath, entryName);
}

bool IsAccessibleRegistryHit(TRegistry& Registry, const TFoundItem& Item) {
    if (Item.Kind == soFile || Item.Kind == soFolder) return true;
    TRegRoot root;
    std::u16string keyPath, ignored;
    if (!ParseRegistryResult(Item.Path, root, keyPath, ignored)) return false;
    // Item.Path is the key alone. The entry name comes from Item.EntryName, where "@" stands for
    // the default entry.
    if (!keyPath.empty() && keyPath.back() != u'\\') keyPath += u'\\';
    const std::u16string entry = Item.EntryName == u"@" ? std::u16string() : Item.EntryName;
    return KeyOrEntryWritable(Registry, Item.Kind, root, keyPath, entry);
}

} // namespace kw
