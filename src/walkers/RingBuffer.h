// The most recent N keys (case-insensitive), oldest dropped first: the folders and keys a worker
// entered last, so that a folder reached twice by different routes is walked once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

std::uint32_t RingBufferHash(std::u16string_view Key);

class TFastRingBuffer {
public:
    explicit TFastRingBuffer(int Size);
    bool Add(std::u16string_view Key, bool Value);
    bool Exists(std::u16string_view Key, bool& Value) const;
    void Clear();

private:
    void Unlink(int Slot);

    std::vector<std::u16string> FKeysArr;
    std::vector<bool> FValuesArr;
    std::vector<std::uint32_t> FKeysToHashArr;
    std::vector<int> FNextArr;
    int FFirst = 1;
    int FTail = 1;
    int FSize = 0;
    bool FUseHash = false;
    std::array<int, 2048> FHashTable{};
    std::array<int, 2048> FLenTable{};
};

} // namespace kw
