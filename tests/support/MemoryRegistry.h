// An in-memory registry with the behaviour of the real one as the walker sees it: keys opened by
// path, counts and longest sizes, reads by index that fail with RegMoreData when a buffer is too
// small. Tests and benchmarks build trees in it, deny access to keys, make a key's query fail, or
// change a value between a key's query and its reads.
#pragma once

#include "walkers/RegistryAccess.h"

#include <atomic>
#include <functional>
#include <map>

namespace kw {

class TMemoryRegistry : public TRegistry {
public:
    struct TValue {
        std::u16string Name;
        std::uint32_t Type = rdtNone;
        std::vector<std::uint8_t> Data;
    };

    struct TNode {
        std::u16string Name;
        std::vector<TValue> Values;
        std::vector<std::shared_ptr<TNode>> Subkeys;
        bool DenyRead = false;  // opening for reading fails
        bool DenyWrite = false; // opening with full access fails
        TRegStatus QueryError = RegOk;
        std::function<void()> AfterQuery; // runs after every successful QueryInfo of this key

        TNode* FindSubkey(std::u16string_view SubName) const;
        TValue* FindValue(std::u16string_view ValueName);
    };

    TMemoryRegistry();

    // The key at Path below Root, created with its missing parents.
    TNode& Key(TRegRoot Root, std::u16string_view Path);
    // The key at Path, or null.
    TNode* Find(TRegRoot Root, std::u16string_view Path) const;

    void SetValue(TRegRoot Root, std::u16string_view Path, std::u16string_view Name, std::uint32_t Type,
                  std::vector<std::uint8_t> Data);
    void SetString(TRegRoot Root, std::u16string_view Path, std::u16string_view Name,
                   std::u16string_view Text, std::uint32_t Type = rdtString);
    void SetDword(TRegRoot Root, std::u16string_view Path, std::u16string_view Name, std::uint32_t Value);
    void SetMultiString(TRegRoot Root, std::u16string_view Path, std::u16string_view Name,
                        const std::vector<std::u16string>& Strings);

    void SetEnvironment(std::u16string_view Name, std::u16string_view Value);

    // Value data as the registry stores it: UTF-16LE with a terminating zero, a zero after each
    // string of a list plus one more, little-endian numbers.
    static std::vector<std::uint8_t> StringData(std::u16string_view Text);
    static std::vector<std::uint8_t> MultiStringData(const std::vector<std::u16string>& Strings);
    static std::vector<std::uint8_t> DwordData(std::uint32_t Value);

    // Keys open right now and the most that were open at once, to check that walks close them.
    int OpenKeys() const { return FOpenKeys.load(); }
    int MaxOpenKeys() const { return FMaxOpenKeys.load(); }

    std::unique_ptr<TRegKey> OpenRead(TRegRoot Root, std::u16string_view Path) override;
    std::unique_ptr<TRegKey> OpenFullAccess(TRegRoot Root, std::u16string_view Path) override;
    std::u16string ExpandEnvironment(std::u16string_view Text) override;

private:
    class TMemKey;
    friend class TMemKey;
    std::unique_ptr<TRegKey> Open(std::shared_ptr<TNode> Node);

    std::map<TRegRoot, std::shared_ptr<TNode>> FRoots;
    std::map<std::u16string, std::u16string> FEnvironment; // names lower-cased
    std::atomic<int> FOpenKeys{0};
    std::atomic<int> FMaxOpenKeys{0};
};

} // namespace kw
