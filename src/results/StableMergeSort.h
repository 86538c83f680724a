// The one sort of the results list: a stable merge sort that stays safe whatever the comparison
// answers, since a host's comparison (the shell's among them) need not be a strict weak order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace kw {

// Sorts Items[From, end) stably and merges them with Items[0, From), which must be in order
// already; among equals the earlier items come first, so the result is what a full sort gives.
// Less(a, b) is true when a strictly sorts before b. Every step reads only inside the run it
// works on, so an inconsistent Less can spoil the order but never lose or repeat an item.
template <class T, class TLess>
void StableMergeSort(std::vector<T>& Items, std::size_t From, const TLess& Less) {
    const std::size_t n = Items.size();
    if (From >= n) return;
    const auto first = Items.begin() + static_cast<std::ptrdiff_t>(From);
    const std::size_t count = n - From;
    // Short runs by insertion first: most of the passes a small list needs, without copying.
    constexpr std::size_t Run = 8;
    for (std::size_t lo = 0; lo < count; lo += Run) {
        const std::size_t hi = std::min(lo + Run, count);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            T item = std::move(first[static_cast<std::ptrdiff_t>(i)]);
            std::size_t j = i;
            for (; j > lo && Less(item, first[static_cast<std::ptrdiff_t>(j - 1)]); --j)
                first[static_cast<std::ptrdiff_t>(j)] = std::move(first[static_cast<std::ptrdiff_t>(j - 1)]);
            first[static_cast<std::ptrdiff_t>(j)] = std::move(item);
        }
    }
    if (count <= Run && From == 0) return;
    std::vector<T> buffer(count);
    const auto mergeInto = [&Less](auto a, auto aEnd, auto b, auto bEnd, auto out) {
        while (a != aEnd && b != bEnd)
            *out++ = Less(*b, *a) ? std::move(*b++) : std::move(*a++);
        out = std::move(a, aEnd, out);
        std::move(b, bEnd, out);
    };
    bool inBuffer = false; // where the sorted runs are
    for (std::size_t width = Run; width < count; width *= 2) {
        const auto src = inBuffer ? buffer.begin() : first;
        const auto dst = inBuffer ? first : buffer.begin();
        for (std::size_t lo = 0; lo < count; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, count), hi = std::min(lo + 2 * width, count);
            const auto d = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
            mergeInto(src + d(lo), src + d(mid), src + d(mid), src + d(hi), dst + d(lo));
        }
        inBuffer = !inBuffer;
    }
    if (From == 0) {
        if (inBuffer) std::move(buffer.begin(), buffer.end(), first);
        return;
    }
    // The sorted tail, wherever it lies, merged behind the rows in order already.
    if (!inBuffer) std::move(first, Items.end(), buffer.begin());
    std::vector<T> head(std::make_move_iterator(Items.begin()), std::make_move_iterator(first));
    mergeInto(head.begin(), head.end(), buffer.begin(), buffer.end(), Items.begin());
}

} // namespace kw
