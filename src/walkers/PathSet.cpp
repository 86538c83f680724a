// The skip-path set: a hash bit table in front of one balanced search tree per string length.
#include "walkers/PathSet.h"

#include "core/CaseFolding.h"

#include <algorithm>

namespace kw {

// Folds lower-cased code units into an xor and a sum, giving a value from 0 to 511. Which units
// are used depends on the length: the first, then the second from length 3, then the fifth, last
// and second-last from length 6, then the middle from length 11. Lowering makes "Temp" and "TEMP"
// hash alike.
std::uint32_t StringTreeHash(std::u16string_view s) {
    std::uint32_t X = 666, S = 311;
    const std::size_t n = s.size();
    auto fold = [&](std::size_t pos1) {
        const std::uint32_t f = LowerChar(s[pos1 - 1]);
        X ^= f;
        S += f;
    };
    if (n >= 1) fold(1);
    if (n >= 3) fold(2);
    if (n >= 6) {
        fold(5);
        fold(n);
        fold(n - 1);
    }
    if (n >= 11) fold(n / 2);
    return (2 * X + S + 1) % 512;
}

namespace {

// Shorter strings order first; equal lengths compare by code unit.
int CompareTreeOrder(std::u16string_view a, std::u16string_view b) {
    // Length decides first. Only the shared 128 bucket can hold strings of different lengths in
    // one tree.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

} // namespace

TFastStringTreeSub::TFastStringTreeSub(std::vector<std::u16string> Strings) {
    for (auto& s : Strings) {
        s = LowerCase(s);
        // Hashing the lowered string gives the same bit as hashing the original, because the hash
        // lowers each unit itself.
        FHashTable[StringTreeHash(s)] = true;
    }
    std::sort(Strings.begin(), Strings.end(),
              [](const std::u16string& a, const std::u16string& b) { return CompareTreeOrder(a, b) < 0; });
    // Sorting first makes equal strings adjacent, so unique removes every duplicate.
    Strings.erase(std::unique(Strings.begin(), Strings.end()), Strings.end());
    if (Strings.empty()) return;
    FNodes.reserve(Strings.size());
    const int count = static_cast<int>(Strings.size());
    // The middle element becomes the root at index 0. Because the root is never a child, index 0
    // can serve as the "no child" marker.
    const int mid = count / 2;
    FNodes.push_back({Strings[mid], 0, 0});
    const std::uint32_t left = Build(Strings, 0, mid - 1);
    const std::uint32_t right = Build(Strings, mid + 1, count - 1);
    FNodes[0].left = left;
    FNodes[0].right = right;
}

std::uint32_t TFastStringTreeSub::Build(const std::vector<std::u16string>& Sorted, int Lo, int Hi) {
    // An empty range returns 0, meaning "no child".
    if (Hi < Lo) return 0;
    const std::uint32_t index = static_cast<std::uint32_t>(FNodes.size());
    // Picking the middle of each range keeps the tree balanced: 7 strings give a depth of 3.
    const int mid = (Lo + Hi) / 2;
    FNodes.push_back({Sorted[mid], 0, 0});
    const std::uint32_t left = Build(Sorted, Lo, mid - 1);
    const std::uint32_t right = Build(Sorted, mid + 1, Hi);
    FNodes[index].left = left;
    FNodes[index].right = right;
    return index;
}

bool TFastStringTreeSub::Exists(std::u16string_view LowerStr, std::uint32_t Hash) const {
    // A clear hash bit answers a miss before any string is compared.
    if (!FHashTable[Hash] || FNodes.empty()) return false;
    std::uint32_t node = 0;
    for (;;) {
        const int c = CompareTreeOrder(LowerStr, FNodes[node].value);
        if (c == 0) return true;
        const std::uint32_t next = c > 0 ? FNodes[node].right : FNodes[node].left;
        // Index 0 is the "no child" marker here, never a return to the root.
        if (next == 0) return false;
        node = next;
    }
}

TFastStringTree::TFastStringTree(const std::vector<std::u16string>& List) {
    // Strings of 128 or more units share the last bucket. Empty strings are dropped and can never
    // be found.
    std::array<std::vector<std::u16string>, 129> buckets;
    for (const auto& s : List) {
        if (s.empty()) continue;
        FHashTable[StringTreeHash(s)] = true;
        buckets[std::min<std::size_t>(s.size(), 128)].push_back(s);
    }
    for (std::size_t len = 1; len < buckets.size(); ++len)
        if (!buckets[len].empty())
            FLenTable[len] = std::make_unique<TFastStringTreeSub>(std::move(buckets[len]));
}

bool TFastStringTree::Exists(std::u16string_view Str) const {
    if (Str.empty()) return false;
    const std::uint32_t h = StringTreeHash(Str);
    if (!FHashTable[h]) return false;
    const auto& sub = FLenTable[std::min<std::size_t>(Str.size(), 128)];
    if (!sub) return false;
    // Lower-cased to match the stored strings. The hash h stays valid because it was computed
    // case-insensitively.
    return sub->Exists(LowerCase(Str), h);
}

} // namespace kw
