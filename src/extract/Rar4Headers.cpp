// RAR 1.5-4.x block walk: the marker, the main archive header, then blocks that each announce
// their header size and, for file headers and blocks with the long-data flag, the size of the
// data that follows and is jumped over.
#include "extract/Rar4Headers.h"

#include <cstdint>

#include "core/CaseFolding.h"
#include "extract/ByteSource.h"
#include "extract/RarReader.h"

namespace kw {

namespace {

constexpr std::uint8_t MainHead = 0x73;
constexpr std::uint8_t FileHead = 0x74;
constexpr std::uint8_t EndArcHead = 0x7B;
constexpr std::uint16_t MainPassword = 0x0080; // headers are encrypted
constexpr std::uint16_t LongBlock = 0x8000;
constexpr std::uint16_t FileLarge = 0x0100; // 64-bit sizes follow the attributes
constexpr std::uint16_t FileUnicode = 0x0200;
constexpr std::uint16_t FileDirMask = 0x00E0; // dictionary bits all set: a folder

// Folders: the rule of the attribute letters (exact 10 hex or 4000 hex) plus what the hosts
// actually write: the directory bit on DOS, OS/2 and Windows, S_IFDIR on Unix and BeOS.
bool IsFolder(std::uint16_t Flags, std::uint8_t HostOS, std::uint32_t Attr) {
    if ((Flags & FileDirMask) == FileDirMask || Attr == 0x10 || Attr == 0x4000) return true;
    if (HostOS <= 2) return Attr & 0x10;
    if (HostOS == 3 || HostOS == 5) return (Attr & 0xF000) == 0x4000;
    return false;
}

} // namespace

std::u16string TRar4::DecodeUnicodeName(const std::uint8_t* Name, size_t NameSize) {
    size_t zero = 0;
    while (zero < NameSize && Name[zero] != 0)
        ++zero;
    if (zero == NameSize) // no compressed part: the name is stored as UTF-8
        return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(Name), NameSize));
    const std::uint8_t* plain = Name;
    const size_t plainSize = zero;
    const std::uint8_t* enc = Name + zero + 1;
    const size_t encSize = NameSize - zero - 1;
    if (encSize == 0) return std::u16string(plain, plain + plainSize);

    std::u16string out;
    size_t ep = 0;
    const unsigned high = enc[ep++];
    unsigned flags = 0, flagBits = 0;
    while (ep < encSize) {
        if (flagBits == 0) {
            flags = enc[ep++];
            flagBits = 8;
            if (ep >= encSize) break;
        }
        switch ((flags >> 6) & 3) {
        case 0:
            out += static_cast<char16_t>(enc[ep++]);
            break;
        case 1:
            out += static_cast<char16_t>(enc[ep++] + (high << 8));
            break;
        case 2:
            if (ep + 1 >= encSize) return out;
            out += static_cast<char16_t>(enc[ep] | enc[ep + 1] << 8);
            ep += 2;
            break;
        case 3: {
            unsigned len = enc[ep++];
            if (len & 0x80) {
                if (ep >= encSize) return out;
                const unsigned correction = enc[ep++];
                for (len = (len & 0x7F) + 2; len > 0 && out.size() < plainSize; --len)
                    out += static_cast<char16_t>(((plain[out.size()] + correction) & 0xFF) + (high << 8));
            } else
                for (len += 2; len > 0 && out.size() < plainSize; --len)
                    out += static_cast<char16_t>(plain[out.size()]);
            break;
        }
        }
        flags = (flags << 2) & 0xFF;
        flagBits -= 2;
    }
    return out;
}

std::string TRar4::GetFileNames(TByteSource& Src, std::vector<std::u16string>& List,
                                const TExtractBudget& Budget, TExtractStatus& Status) {
    const std::uint64_t size = Src.Size();
    std::vector<std::uint8_t> hdr;
    Src.ReadInto(7, 7, hdr);
    if (hdr.size() < 7 || hdr[2] != MainHead || TRarReader::GetIntBytes(hdr, 5, 2) < 7)
        return "Can not read rar MAIN_HEAD block";
    if (TRarReader::GetIntBytes(hdr, 3, 2) & MainPassword) {
        Status = esEncrypted; // the names too: nothing to list
        return "";
    }
    std::uint64_t pos = 7 + TRarReader::GetIntBytes(hdr, 5, 2);

    while (pos < size) {
        if ((Status = Budget.Check()) != esOk) break;
        Src.ReadInto(pos, 7, hdr);
        if (hdr.size() < 7) break;
        const std::uint64_t headSize = TRarReader::GetIntBytes(hdr, 5, 2);
        if (headSize < 8) break;
        Src.ReadInto(pos, static_cast<size_t>(headSize), hdr);
        if (hdr.size() < headSize) break; // cut off inside a header
        pos += headSize;
        const std::uint8_t type = hdr[2];
        const auto flags = static_cast<std::uint16_t>(TRarReader::GetIntBytes(hdr, 3, 2));
        if (type == EndArcHead) break;
        if (type != FileHead) {
            if ((flags & LongBlock) && headSize >= 11) pos += TRarReader::GetIntBytes(hdr, 7, 4);
            continue;
        }
        if (headSize < 32) break;
        std::uint64_t packed = TRarReader::GetIntBytes(hdr, 7, 4);
        size_t nameAt = 32;
        if ((flags & FileLarge) && headSize >= 40) {
            packed |= TRarReader::GetIntBytes(hdr, 32, 4) << 32;
            nameAt = 40;
        }
        if (packed > size) // beyond any file: the walk could not go on anyway
            pos = size;
        else
            pos += packed;
        const auto nameSize = static_cast<size_t>(TRarReader::GetIntBytes(hdr, 26, 2));
        const auto attr = static_cast<std::uint32_t>(TRarReader::GetIntBytes(hdr, 28, 4));
        const auto name = TRarReader::GetNBytes(hdr, nameAt, nameSize);
        if (IsFolder(flags, hdr[15], attr) || name.empty()) continue;
        List.push_back((flags & FileUnicode) ? DecodeUnicodeName(name.data(), name.size())
                                             : TRarReader::B2S(name));
    }
    return "";
}

} // namespace kw
