// RAR 5 block walk: each block is a CRC32, a vint header size, then the header (type, flags,
// optional extra and data sizes, type-specific fields) and the data that is jumped over.
#include "extract/Rar5Headers.h"

#include <cstdint>

#include "core/CaseFolding.h"
#include "extract/ByteSource.h"
#include "extract/RarReader.h"

namespace kw {

namespace {

constexpr std::uint64_t MainHead = 1;
constexpr std::uint64_t FileHead = 2;
constexpr std::uint64_t CryptHead = 4; // everything after it is encrypted
constexpr std::uint64_t EndArcHead = 5;
constexpr std::uint64_t HasExtra = 0x01;
constexpr std::uint64_t HasData = 0x02;
constexpr std::uint64_t FileIsDir = 0x01;
constexpr std::uint64_t FileHasTime = 0x02;
constexpr std::uint64_t FileHasCrc = 0x04;
constexpr std::uint64_t MaxHeaderSize = 2 * 1024 * 1024; // the format's own limit
constexpr unsigned VIntMax = 10;

} // namespace

std::string TRar5::GetFileNames(TByteSource& Src, std::vector<std::u16string>& List,
                                const TExtractBudget& Budget, TExtractStatus& Status) {
    const std::uint64_t size = Src.Size();
    std::vector<std::uint8_t> buf;
    std::uint64_t pos = 8;
    bool first = true;
    using R = TRarReader;

    while (pos < size) {
        if ((Status = Budget.Check()) != esOk) break;
        // CRC32 (not checked) and the header size, a vint of at most 3 bytes.
        Src.ReadInto(pos, 7, buf);
        std::uint64_t p = 4, headerSize = 0;
        R::TVIntResult rc = R::ReadRarVInt(buf, p, 3, headerSize);
        if (rc == R::vrMalformed) return "Malformed vint";
        if (rc != R::vrOk || headerSize == 0 || headerSize > MaxHeaderSize) break;
        const std::uint64_t headerStart = pos + p;
        const std::uint64_t headerEnd = headerStart + headerSize;
        Src.ReadInto(headerStart, static_cast<size_t>(headerSize), buf);

        // Fields of this header; a vint cut off by the end of the header ends the walk.
        std::uint64_t h = 0;
        bool cut = false;
        std::string error;
        auto vint = [&](std::uint64_t& v) {
            if (cut) return false;
            const R::TVIntResult r = R::ReadRarVInt(buf, h, VIntMax, v);
            if (r == R::vrMalformed) error = "Malformed vint";
            cut = r != R::vrOk;
            return !cut;
        };
        std::uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
        vint(type);
        vint(flags);
        if (flags & HasExtra) vint(extraSize);
        if (flags & HasData) vint(dataSize);
        if (!error.empty()) return error;
        if (cut) break;
        if (first) {
            if (type != MainHead) return "Can not read rar MAIN_HEAD block";
            first = false;
        }
        if (type == CryptHead) Status = esEncrypted;
        if (type == CryptHead || type == EndArcHead) break;
        if (type == FileHead) {
            std::uint64_t fileFlags = 0, unpSize = 0, attr = 0, compInfo = 0, hostOS = 0, nameLen = 0;
            vint(fileFlags);
            vint(unpSize);
            vint(attr);
            if (fileFlags & FileHasTime) h += 4;
            if (fileFlags & FileHasCrc) h += 4;
            vint(compInfo);
            vint(hostOS);
            vint(nameLen);
            if (!error.empty()) return error;
            if (cut || nameLen > buf.size() || h > buf.size() - nameLen) break;
            std::u16string name = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(buf.data() + h),
                                                               static_cast<size_t>(nameLen)));
            for (auto& c : name)
                if (c == u'/') c = u'\\';
            const bool folder = (fileFlags & FileIsDir) || attr == 0x10 || attr == 0x4000;
            if (!folder && !name.empty()) List.push_back(std::move(name));
        }
        std::uint64_t next = headerEnd;
        if (flags & HasData) {
            if (dataSize > size - std::min(size, next)) break; // data runs past the end of the file
            next += dataSize;
        }
        pos = next;
    }
    return "";
}

} // namespace kw
