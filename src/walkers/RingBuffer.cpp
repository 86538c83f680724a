// The recent-path ring: fixed slots in arrival order, a chained hash over 2048 buckets once the ring
// is larger than 16, and a per-length count that answers most misses without hashing.
#include "walkers/RingBuffer.h"

#include "core/CaseFolding.h"

namespace kw {

// Case-insensitive bucket index built from three parts: 13 times the length, plus 65535 minus the
// first lowered character, plus every fifth lowered character from the second (indices 1, 6, 11,
// ...). The sum is kept to 11 bits. For "ab": 26 + 65438 + 98 = 65562, and 65562 & 2047 = 26.
std::uint32_t RingBufferHash(std::u16string_view Key) {
    const std::size_t n = Key.size();
    if (n == 0) return 0;
    std::uint32_t h = 13u * static_cast<std::uint32_t>(n) + (65535u - LowerChar(Key[0]));
    for (std::size_t j = 2; j <= n; j += 5)
        h += LowerChar(Key[j - 1]);
    return h & 2047u;
}

// Slots are 1-based and one always stays empty, so FFirst == FTail means empty. Size 100 gives 101
// slots holding 100 keys, and chains are used since 101 > 16. A link of 0 ends a chain.
TFastRingBuffer::TFastRingBuffer(int Size) {
    if (Size < 1) Size = 1;
    FSize = Size + 1;
    FKeysArr.resize(static_cast<std::size_t>(Size) + 2);
    FValuesArr.resize(static_cast<std::size_t>(FSize) + 1);
    FKeysToHashArr.resize(static_cast<std::size_t>(FSize) + 1);
    FUseHash = FSize > 16;
    if (FUseHash) FNextArr.resize(static_cast<std::size_t>(FSize) + 1);
    Clear();
}

void TFastRingBuffer::Clear() {
    FFirst = 1;
    FTail = 1;
    FHashTable.fill(0);
}

void TFastRingBuffer::Unlink(int Slot) {
    const std::uint32_t bucket = FKeysToHashArr[Slot];
    if (FHashTable[bucket] == Slot) {
        FHashTable[bucket] = FNextArr[Slot];
        return;
    }
    // Bounded walk: a chain never holds more slots than the ring has.
    int p = FHashTable[bucket];
    for (int guard = 0; p >= 1 && guard <= FSize; ++guard) {
        if (FNextArr[p] == Slot) {
            FNextArr[p] = FNextArr[Slot];
            return;
        }
        p = FNextArr[p];
    }
}

bool TFastRingBuffer::Add(std::u16string_view Key, bool Value) {
    if (Key.empty()) return true;
    const int t = FTail;
    FKeysArr[t] = LowerCase(Key);
    FValuesArr[t] = Value;
    // Only lengths under 2047 are counted; longer keys always go through the full lookup.
    if (Key.size() < 2047) ++FLenTable[Key.size()];
    FTail = FTail + 1 > FSize ? 1 : FTail + 1;
    // The tail has caught up with the oldest slot, so that key is dropped. In hash mode its length
    // is uncounted and its chain link removed before the new key is linked.
    if (FTail == FFirst) {
        if (FUseHash) {
            const std::size_t oldLen = FKeysArr[FFirst].size();
            if (oldLen < 2047 && FLenTable[oldLen] > 0) --FLenTable[oldLen];
            Unlink(FFirst);
        }
        FFirst = FFirst + 1 > FSize ? 1 : FFirst + 1;
    }
    if (FUseHash) {
        const std::uint32_t bucket = RingBufferHash(Key);
        // The new slot goes to the head of its bucket's chain, so the newest copy of a key is
        // found first.
        FNextArr[t] = FHashTable[bucket];
        FKeysToHashArr[t] = bucket;
        FHashTable[bucket] = t;
    }
    return true;
}

bool TFastRingBuffer::Exists(std::u16string_view Key, bool& Value) const {
    if (Key.empty() || FFirst == FTail) return false;
    // A length with no counted key answers the miss without lowering or hashing.
    if (Key.size() <= 2046 && FLenTable[Key.size()] == 0) return false;
    const std::u16string lower = LowerCase(Key);
    if (FUseHash) {
        int slot = FHashTable[RingBufferHash(Key)];
        for (int guard = 0; slot >= 1 && guard <= FSize; ++guard) {
            if (FKeysArr[slot] == lower) {
                Value = FValuesArr[slot];
                return true;
            }
            slot = FNextArr[slot];
        }
        return false;
    }
    // Small rings scan from oldest to newest.
    for (int slot = FFirst; slot != FTail; slot = slot + 1 > FSize ? 1 : slot + 1) {
        if (FKeysArr[slot] == lower) {
            Value = FValuesArr[slot];
            return true;
        }
    }
    return false;
}

} // namespace kw
