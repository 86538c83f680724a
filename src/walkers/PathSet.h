// An exact-match, case-insensitive set of paths built once and then only queried: the skip paths
// of a worker. Most misses are answered by a 512-bit hash table and a per-length bucket before any
// string is compared.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

std::uint32_t StringTreeHash(std::u16string_view s);

class TFastStringTreeSub {
public:
    struct TTreeNode {
        std::u16string value;
        std::uint32_t left = 0; // 0: no child (the root is never a child)
        std::uint32_t right = 0;
    };

    explicit TFastStringTreeSub(std::vector<std::u16string> Strings);
    bool Exists(std::u16string_view LowerStr, std::uint32_t Hash) const;

private:
    std::uint32_t Build(const std::vector<std::u16string>& Sorted, int Lo, int Hi);

    std::array<bool, 513> FHashTable{};
    std::vector<TTreeNode> FNodes;
};

class TFastStringTree {
public:
    explicit TFastStringTree(const std::vector<std::u16string>& List);
    bool Exists(std::u16string_view Str) const;

private:
    std::array<std::unique_ptr<TFastStringTreeSub>, 129> FLenTable;
    std::array<bool, 513> FHashTable{};
};

} // namespace kw
