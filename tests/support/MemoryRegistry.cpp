// The in-memory registry of the tests and benchmarks.
#include "MemoryRegistry.h"

#include "core/CaseFolding.h"

#include <algorithm>
#include <cstring>

namespace kw {

namespace {

// Lengths are compared first, then each UTF-16 unit after LowerChar, so names match without regard
// to case but with no other folding.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

// Splits on backslashes and drops empty parts, so "\A\\B\" yields {"A", "B"}. An empty path yields
// no parts, which callers read as the root itself.
std::vector<std::u16string_view> SplitPath(std::u16string_view Path) {
    std::vector<std::u16string_view> parts;
    while (!Path.empty()) {
        std::size_t p = Path.find(u'\\');
        std::u16string_view part = Path.substr(0, p);
        if (!part.empty()) parts.push_back(part);
        if (p == std::u16string_view::npos) break;
        Path.remove_prefix(p + 1);
    }
    return parts;
}

} // namespace

// Returns the first subkey whose name matches without regard to case, or nullptr.
TMemoryRegistry::TNode* TMemoryRegistry::TNode::FindSubkey(std::u16string_view SubName) const {
    for (const auto& k : Subkeys)
        if (SameName(k->Name, SubName)) return k.get();
    return nullptr;
}

TMemoryRegistry::TValue* TMemoryRegistry::TNode::FindValue(std::u16string_view ValueName) {
    for (TValue& v : Values)
        if (SameName(v.Name, ValueName)) return &v;
    return nullptr;
}

// A handle over one node. Its shared_ptr keeps the node alive while the key is open, and the owner
// counts how many handles exist.
class TMemoryRegistry::TMemKey : public TRegKey {
public:
    TMemKey(TMemoryRegistry& Owner, std::shared_ptr<TNode> Node) : FOwner(Owner), FNode(std::move(Node)) {
        // After raising the open count, FMaxOpenKeys is lifted to it with a compare-exchange loop.
        // A failed exchange reloads prev, so the loop ends once the new count is stored or a
        // higher peak is already there. For example, a peak of 3 with now 4 stores 4.
        int now = ++FOwner.FOpenKeys;
        int prev = FOwner.FMaxOpenKeys.load();
        while (now > prev && !FOwner.FMaxOpenKeys.compare_exchange_weak(prev, now)) {
        }
    }
    // Only the current count drops; the recorded peak stays.
    ~TMemKey() override { --FOwner.FOpenKeys; }

    TRegStatus QueryInfo(TRegKeyInfo& Info) override {
        // An injected QueryError is returned before Info is touched.
        if (FNode->QueryError != RegOk) return FNode->QueryError;
        Info = {};
        Info.SubKeys = static_cast<std::uint32_t>(FNode->Subkeys.size());
        for (const auto& k : FNode->Subkeys)
            Info.MaxSubKeyLen = std::max(Info.MaxSubKeyLen, static_cast<std::uint32_t>(k->Name.size()));
        Info.Values = static_cast<std::uint32_t>(FNode->Values.size());
        for (const TValue& v : FNode->Values) {
            Info.MaxValueNameLen = std::max(Info.MaxValueNameLen, static_cast<std::uint32_t>(v.Name.size()));
            Info.MaxValueLen = std::max(Info.MaxValueLen, static_cast<std::uint32_t>(v.Data.size()));
        }
        // The hook runs only after a successful query, letting a test change the tree between the
        // query and the reads that follow it.
        if (FNode->AfterQuery) FNode->AfterQuery();
        return RegOk;
    }

    TRegStatus ReadValue(std::uint32_t Index, std::span<char16_t> NameBuf, std::uint32_t& NameLen,
                         std::uint32_t& Type, std::span<std::uint8_t> DataBuf,
                         std::uint32_t& DataLen) override {
        if (Index >= FNode->Values.size()) return RegNoMoreItems;
        const TValue& v = FNode->Values[Index];
        // The name needs one extra unit for its terminating zero, and data must fit exactly. On
        // RegMoreData nothing is written and the out lengths keep their old values.
        if (v.Name.size() + 1 > NameBuf.size() || v.Data.size() > DataBuf.size()) return RegMoreData;
        std::copy(v.Name.begin(), v.Name.end(), NameBuf.begin());
        NameBuf[v.Name.size()] = 0;
        NameLen = static_cast<std::uint32_t>(v.Name.size());
        Type = v.Type;
        // An empty value skips memcpy. NameLen excludes the terminator.
        if (!v.Data.empty()) std::memcpy(DataBuf.data(), v.Data.data(), v.Data.size());
        DataLen = static_cast<std::uint32_t>(v.Data.size());
        return RegOk;
    }

    TRegStatus ReadSubkeyName(std::uint32_t Index, std::span<char16_t> NameBuf,
                              std::uint32_t& NameLen) override {
        if (Index >= FNode->Subkeys.size()) return RegNoMoreItems;
        const std::u16string& n = FNode->Subkeys[Index]->Name;
        if (n.size() + 1 > NameBuf.size()) return RegMoreData;
        std::copy(n.begin(), n.end(), NameBuf.begin());
        NameBuf[n.size()] = 0;
        NameLen = static_cast<std::uint32_t>(n.size());
        return RegOk;
    }

    std::unique_ptr<TRegKey> OpenSubkey(std::u16string_view Name) override {
        for (const auto& k : FNode->Subkeys)
            if (SameName(k->Name, Name)) return k->DenyRead ? nullptr : FOwner.Open(k);
        return nullptr;
    }

    bool ValueExists(std::u16string_view Name) override { return FNode->FindValue(Name) != nullptr; }

private:
    TMemoryRegistry& FOwner;
    std::shared_ptr<TNode> FNode;
};

// Creates the four roots, empty and named by RegRootName. Find and OpenRead return nullptr for any
// other root, while Key's at() throws std::out_of_range for one.
TMemoryRegistry::TMemoryRegistry() {
    for (TRegRoot r :
         {TRegRoot::rrClassesRoot, TRegRoot::rrCurrentUser, TRegRoot::rrLocalMachine, TRegRoot::rrUsers}) {
        auto n = std::make_shared<TNode>();
        n->Name = std::u16string(RegRootName(r));
        FRoots[r] = n;
    }
}

// Creates each missing part on the way down. An empty path returns the root.
TMemoryRegistry::TNode& TMemoryRegistry::Key(TRegRoot Root, std::u16string_view Path) {
    TNode* n = FRoots.at(Root).get();
    for (std::u16string_view part : SplitPath(Path)) {
        TNode* sub = n->FindSubkey(part);
        if (!sub) {
            auto k = std::make_shared<TNode>();
            k->Name = std::u16string(part);
            n->Subkeys.push_back(k);
            sub = k.get();
        }
        n = sub;
    }
    return *n;
}

// Walks like Key but creates nothing, giving nullptr at the first missing part.
TMemoryRegistry::TNode* TMemoryRegistry::Find(TRegRoot Root, std::u16string_view Path) const {
    auto it = FRoots.find(Root);
    if (it == FRoots.end()) return nullptr;
    TNode* n = it->second.get();
    for (std::u16string_view part : SplitPath(Path)) {
        n = n->FindSubkey(part);
        if (!n) return nullptr;
    }
    return n;
}

void TMemoryRegistry::SetValue(TRegRoot Root, std::u16string_view Path, std::u16string_view Name,
                               std::uint32_t Type, std::vector<std::uint8_t> Data) {
    TNode& k = Key(Root, Path);
    TValue* v = k.FindValue(Name);
    // A name matched without regard to case keeps its first spelling and only its type and data
    // change. New values go to the end, so ReadValue indices follow first insertion.
    if (!v) {
        k.Values.push_back({std::u16string(Name), Type, {}});
        v = &k.Values.back();
    }
    v->Type = Type;
    v->Data = std::move(Data);
}

void TMemoryRegistry::SetString(TRegRoot Root, std::u16string_view Path, std::u16string_view Name,
                                std::u16string_view Text, std::uint32_t Type) {
    SetValue(Root, Path, Name, Type, StringData(Text));
}

void TMemoryRegistry::SetDword(TRegRoot Root, std::u16string_view Path, std::u16string_view Name,
                               std::uint32_t Value) {
    SetValue(Root, Path, Name, rdtDword, DwordData(Value));
}

void TMemoryRegistry::SetMultiString(TRegRoot Root, std::u16string_view Path, std::u16string_view Name,
                                     const std::vector<std::u16string>& Strings) {
    SetValue(Root, Path, Name, rdtMultiString, MultiStringData(Strings));
}

void TMemoryRegistry::SetEnvironment(std::u16string_view Name, std::u16string_view Value) {
    // Names are stored lowercased so that ExpandEnvironment finds them in any case.
    FEnvironment[LowerCase(Name)] = std::u16string(Value);
}

// Encodes UTF-16 little-endian plus a two-byte terminator, so "ab" becomes 61 00 62 00 00 00.
std::vector<std::uint8_t> TMemoryRegistry::StringData(std::u16string_view Text) {
    std::vector<std::uint8_t> d;
    d.reserve(Text.size() * 2 + 2);
    for (char16_t c : Text) {
        d.push_back(static_cast<std::uint8_t>(c & 0xFF));
        d.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    d.push_back(0);
    d.push_back(0);
    return d;
}

// Each string keeps its own terminator and one more pair closes the list: {"a", "b"} is 8 bytes
// and an empty list is 2.
std::vector<std::uint8_t> TMemoryRegistry::MultiStringData(const std::vector<std::u16string>& Strings) {
    std::vector<std::uint8_t> d;
    for (const std::u16string& s : Strings) {
        std::vector<std::uint8_t> one = StringData(s);
        d.insert(d.end(), one.begin(), one.end());
    }
    d.push_back(0);
    d.push_back(0);
    return d;
}

// Little-endian: 0x12345678 becomes 78 56 34 12.
std::vector<std::uint8_t> TMemoryRegistry::DwordData(std::uint32_t Value) {
    return {static_cast<std::uint8_t>(Value), static_cast<std::uint8_t>(Value >> 8),
            static_cast<std::uint8_t>(Value >> 16), static_cast<std::uint8_t>(Value >> 24)};
}

std::unique_ptr<TRegKey> TMemoryRegistry::Open(std::shared_ptr<TNode> Node) {
    return std::make_unique<TMemKey>(*this, std::move(Node));
}

// Walks shared pointers rather than raw ones so the returned key shares ownership of its node.
// DenyRead is checked on the final node.
std::unique_ptr<TRegKey> TMemoryRegistry::OpenRead(TRegRoot Root, std::u16string_view Path) {
    auto it = FRoots.find(Root);
    if (it == FRoots.end()) return nullptr;
    std::shared_ptr<TNode> n = it->second;
    for (std::u16string_view part : SplitPath(Path)) {
        std::shared_ptr<TNode> next;
        for (const auto& k : n->Subkeys)
            if (SameName(k->Name, part)) next = k;
        if (!next) return nullptr;
        n = next;
    }
    if (n->DenyRead) return nullptr;
    return Open(n);
}

std::unique_ptr<TRegKey> TMemoryRegistry::OpenFullAccess(TRegRoot Root, std::u16string_view Path) {
    TNode* n = Find(Root, Path);
    // DenyWrite refuses here, then the key is opened through OpenRead, so a DenyRead node fails as
    // well.
    if (!n || n->DenyWrite) return nullptr;
    return OpenRead(Root, Path);
}

// Replaces each %name% whose lowercased name is known. For example, with path set to C:\x,
// "a%zz%path%b" becomes "a%zzC:\xb": the unknown %zz stays and its closing "%" opens %path%. A
// lone "%" ends the loop and the rest is copied as it is.
std::u16string TMemoryRegistry::ExpandEnvironment(std::u16string_view Text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < Text.size()) {
        std::size_t open = Text.find(u'%', i);
        if (open == std::u16string_view::npos) break;
        std::size_t close = Text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) break;
        out.append(Text.substr(i, open - i));
        auto it = FEnvironment.find(LowerCase(Text.substr(open + 1, close - open - 1)));
        if (it != FEnvironment.end()) {
            out += it->second;
            i = close + 1;
        } else {
            // An unknown name stays; its closing "%" may open the next reference.
            out.append(Text.substr(open, close - open));
            i = close;
        }
    }
    // i can only be at most the size, but the min keeps substr from throwing if that ever changes.
    out.append(Text.substr(std::min(i, Text.size())));
    return out;
}

} // namespace kw
