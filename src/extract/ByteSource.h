// Random-access reading of a file or a memory block, so that the archive readers can seek to
// the headers they need instead of loading a whole archive.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kw {

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies up to Count bytes from Offset into Buf; returns the number copied (short at the end).
    virtual size_t ReadAt(std::uint64_t Offset, void* Buf, size_t Count) = 0;

    // Reads into Out (resized to what could be read).
    void ReadInto(std::uint64_t Offset, size_t Count, std::vector<std::uint8_t>& Out);
};

class TMemorySource : public TByteSource {
public:
    explicit TMemorySource(std::span<const std::uint8_t> Data) : FData(Data) {}
    std::uint64_t Size() const override { return FData.size(); }
    size_t ReadAt(std::uint64_t Offset, void* Buf, size_t Count) override;

private:
    std::span<const std::uint8_t> FData;
};

// A file read through a window buffer: small reads close to each other (headers of small
// entries) cost one file read per window.
class TFileSource : public TByteSource {
public:
    // Opens Path (UTF-16, drive-letter or UNC); Ok() tells whether it worked.
    explicit TFileSource(const std::u16string& Path);
    bool Ok() const { return FOk; }
    std::uint64_t Size() const override { return FSize; }
    size_t ReadAt(std::uint64_t Offset, void* Buf, size_t Count) override;

private:
    size_t ReadRaw(std::uint64_t Offset, void* Buf, size_t Count);

    std::ifstream FFile;
    bool FOk = false;
    std::uint64_t FSize = 0;
    std::vector<std::uint8_t> FWindow;
    std::uint64_t FWindowPos = 0;
    size_t FWindowLen = 0;
};

} // namespace kw
