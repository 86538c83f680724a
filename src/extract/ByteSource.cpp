// Random-access reading of files and memory blocks for the archive readers.
#include "extract/ByteSource.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace kw {

namespace {
constexpr size_t WindowSize = 64 * 1024;
}

// Count is clamped to what lies between Offset and Size(), and becomes 0 past the end. Out is then
// shrunk to the number of bytes ReadAt actually delivered.
void TByteSource::ReadInto(std::uint64_t Offset, size_t Count, std::vector<std::uint8_t>& Out) {
    const std::uint64_t size = Size();
    if (Offset >= size)
        Count = 0;
    else
        Count = static_cast<size_t>(std::min<std::uint64_t>(Count, size - Offset));
    Out.resize(Count);
    if (Count) Out.resize(ReadAt(Offset, Out.data(), Count));
}

size_t TMemorySource::ReadAt(std::uint64_t Offset, void* Buf, size_t Count) {
    if (Offset >= FData.size()) return 0;
    const size_t n = static_cast<size_t>(std::min<std::uint64_t>(Count, FData.size() - Offset));
    if (n) std::memcpy(Buf, FData.data() + Offset, n);
    return n;
}

TFileSource::TFileSource(const std::u16string& Path) {
    try {
        // FOk becomes true only after the file has opened and its end position has been read. Any
        // failure or exception leaves reads returning 0.
        FFile.open(std::filesystem::path(Path), std::ios::binary);
        if (!FFile) return;
        FFile.seekg(0, std::ios::end);
        const std::streamoff end = FFile.tellg();
        if (end < 0) return;
        FSize = static_cast<std::uint64_t>(end);
        FOk = true;
    } catch (...) {
        FOk = false;
    }
}

size_t TFileSource::ReadRaw(std::uint64_t Offset, void* Buf, size_t Count) {
    // A previous short read leaves the end-of-file and fail bits set. Clearing them first lets
    // seekg succeed.
    FFile.clear();
    FFile.seekg(static_cast<std::streamoff>(Offset));
    if (!FFile) return 0;
    FFile.read(static_cast<char*>(Buf), static_cast<std::streamsize>(Count));
    return static_cast<size_t>(FFile.gcount());
}

size_t TFileSource::ReadAt(std::uint64_t Offset, void* Buf, size_t Count) {
    if (!FOk || Offset >= FSize || Count == 0) return 0;
    Count = static_cast<size_t>(std::min<std::uint64_t>(Count, FSize - Offset));
    // Requests over 32 KiB go straight to the file. Smaller ones are served from a 64 KiB window,
    // which is refilled starting at Offset whenever the request is not wholly inside it.
    if (Count > WindowSize / 2) return ReadRaw(Offset, Buf, Count);
    if (Offset < FWindowPos || Offset + Count > FWindowPos + FWindowLen) {
        FWindow.resize(WindowSize);
        FWindowPos = Offset;
        FWindowLen = ReadRaw(Offset, FWindow.data(), WindowSize);
    }
    // After a short window read, avail can be less than Count, so the copy returns fewer bytes
    // rather than reading past FWindowLen.
    const size_t avail =
        Offset - FWindowPos < FWindowLen ? FWindowLen - static_cast<size_t>(Offset - FWindowPos) : 0;
    const size_t n = std::min(Count, avail);
    if (n) std::memcpy(Buf, FWindow.data() + (Offset - FWindowPos), n);
    return n;
}

} // namespace kw
