// 7z archive listing: the signature header, the header it points to (unpacked with the LZMA SDK's
// decoder when it is stored packed), and the names in its files information.
#include "extract/sevenzip/SevenZipReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "extract/ByteSource.h"
#include "extract/sevenzip/LzmaSdk.h"

namespace kw {

namespace {

// Property identifiers of the header.
enum TSevenZipId : std::uint8_t {
    szEnd = 0x00,
    szHeader = 0x01,
    szArchiveProperties = 0x02,
    szAdditionalStreamsInfo = 0x03,
    szMainStreamsInfo = 0x04,
    szFilesInfo = 0x05,
    szPackInfo = 0x06,
    szUnpackInfo = 0x07,
    szSubStreamsInfo = 0x08,
    szSize = 0x09,
    szCrc = 0x0A,
    szFolder = 0x0B,
    szCodersUnpackSize = 0x0C,
    szNumUnpackStream = 0x0D,
    szEmptyStream = 0x0E,
    szEmptyFile = 0x0F,
    szAnti = 0x10,
    szName = 0x11,
    szWinAttributes = 0x15,
    szEncodedHeader = 0x17,
};

constexpr std::uint8_t Signature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// The fixed start header. The next header's offset and every pack position are counted from its
// end, not from the start of the file.
constexpr std::uint64_t SignatureHeaderSize = 32;
// Method identifiers of the coders a packed header may use.
constexpr std::uint8_t MethodCopy[] = {0x00};
constexpr std::uint8_t MethodLzma[] = {0x03, 0x01, 0x01};
constexpr std::uint8_t MethodAes[] = {0x06, 0xF1, 0x07, 0x01};
// Counts no real archive comes near; beyond them the header is taken as broken.
constexpr std::uint64_t MaxCoders = 64;
// Bounds the explicit input and output stream counts of one coder, so that the sums in Folder stay
// small.
constexpr std::uint64_t MaxCoderStreams = 64;
// A packed header claiming to grow more than this many times over is not believed: headers
// of many similar names pack well, but not a thousandfold.
constexpr std::uint64_t MaxHeaderRatio = 2048;
// How many names are split between two budget checks.
constexpr unsigned NamesPerPoll = 1024;
// The output decoded per kw_lzma_decode call, so that the budget is checked at least once for each
// megabyte written.
constexpr size_t LzmaStep = 1 << 20;
constexpr std::uint32_t AttributeFolder = 0x10;

// Assembles N bytes, low byte first; for example 0x34 0x12 with N = 2 gives 0x1234. The caller
// must have N bytes available and N at most 8.
std::uint64_t LittleEndian(const std::uint8_t* P, unsigned N) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < N; ++i)
        v |= static_cast<std::uint64_t>(P[i]) << (8 * i);
    return v;
}

// The standard CRC-32 as zlib computes it, which is the form 7z stores; empty data gives 0.
std::uint32_t Crc32(std::span<const std::uint8_t> Data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GB at a time; headers are far smaller, but the loop costs nothing.
    while (!Data.empty()) {
        // Chunks of 1 GB keep each length within zlib's uInt.
        const size_t n = std::min<size_t>(Data.size(), 1u << 30);
        crc = crc32(crc, Data.data(), static_cast<uInt>(n));
        Data = Data.subspan(n);
    }
    return static_cast<std::uint32_t>(crc);
}

// An exact match, so a method identifier that only shares a prefix with another, of a different
// length, does not match.
bool SameBytes(std::span<const std::uint8_t> A, std::span<const std::uint8_t> B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin());
}

// Reads over the header bytes; every read checks the end first.
class TCursor {
public:
    explicit TCursor(std::span<const std::uint8_t> Data) : FData(Data) {}

    // Cannot underflow: every read checks before it advances, so FPos never passes the end.
    std::uint64_t Left() const { return FData.size() - FPos; }

    bool Byte(std::uint8_t& B) {
        if (FPos >= FData.size()) return false;
        B = FData[FPos++];
        return true;
    }
    // A 7z number: the leading one bits of the first byte count the bytes that follow (low byte
    // first); the first byte's remaining bits are the highest ones.
    bool Number(std::uint64_t& V) {
        // Trace: the bytes 0x81 0x05 set the 0x80 bit, so 0x05 becomes the low byte. The 0x40 bit
        // is clear, so 0x81 & 0x3F = 0x01 becomes bits 8 to 15, which gives 0x105.
        std::uint8_t first = 0;
        if (!Byte(first)) return false;
        V = 0;
        std::uint8_t mask = 0x80;
        for (unsigned i = 0; i < 8; ++i) {
            if ((first & mask) == 0) {
                // mask - 1 keeps only the bits below the first clear bit, and they land above the
                // bytes already read.
                V |= static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i);
                return true;
            }
            std::uint8_t b = 0;
            if (!Byte(b)) return false;
            V |= static_cast<std::uint64_t>(b) << (8 * i);
            mask = static_cast<std::uint8_t>(mask >> 1);
        }
        // Reached only when all eight leading bits are set. Eight full bytes follow and the first
        // byte adds nothing.
        return true;
    }
    bool UInt32(std::uint32_t& V) {
        if (Left() < 4) return false;
        V = static_cast<std::uint32_t>(LittleEndian(FData.data() + FPos, 4));
        FPos += 4;
        return true;
    }
    bool Take(std::uint64_t N, std::span<const std::uint8_t>& Out) {
        if (N > Left()) return false;
        // Out views the underlying bytes without copying, so it is valid only as long as the
        // buffer that FData points into.
        Out = FData.subspan(FPos, static_cast<size_t>(N));
        FPos += static_cast<size_t>(N);
        return true;
    }
    bool Skip(std::uint64_t N) {
        std::span<const std::uint8_t> ignored;
        return Take(N, ignored);
    }
    // Everything from the position to the end, without advancing.
    std::span<const std::uint8_t> Rest() const { return FData.subspan(FPos); }

private:
    std::span<const std::uint8_t> FData;
    size_t FPos = 0;
};

// Both spans point into the header bytes being parsed and must not outlive that buffer.
struct TCoder {
    std::span<const std::uint8_t> Method;
    std::span<const std::uint8_t> Props;
};

// OutStreams sums the coders' outputs and sizes UnpackSizes, one size per output. PackedStreams
// counts the inputs that no bind pair feeds. The CRC comes from UnpackInfo's digests.
struct TFolder {
    std::vector<TCoder> Coders;
    std::uint64_t OutStreams = 0;
    std::uint64_t PackedStreams = 0;
    std::vector<std::uint64_t> UnpackSizes;
    bool CrcDefined = false;
    std::uint32_t Crc = 0;
};

struct TStreams {
    // Relative to the end of the 32-byte start header (see UnpackHeader).
    std::uint64_t PackPos = 0;
    std::vector<std::uint64_t> PackSizes;
    std::vector<TFolder> Folders;
};

// The header's grammar. Each step returns false on a fault and leaves the reason in Why.
class THeaderParser {
public:
    THeaderParser(std::span<const std::uint8_t> Data, const TExtractBudget& Budget)
        : C(Data), FBudget(Budget) {}

    // Only Fail changes it, so a plain false from any step means damaged data.
    TExtractStatus Why = esDamaged;

    bool Id(std::uint8_t& B) { return C.Byte(B); }

    // The three optional sections are accepted only in this order and at most once each. Any other
    // identifier where the end is expected returns false.
    bool StreamsInfo(TStreams& S) {
        std::uint8_t id = 0;
        if (!Id(id)) return false;
        if (id == szPackInfo) {
            if (!PackInfo(S) || !Id(id)) return false;
        }
        if (id == szUnpackInfo) {
            if (!UnpackInfo(S) || !Id(id)) return false;
        }
        if (id == szSubStreamsInfo) {
            if (!SubStreamsInfo(S) || !Id(id)) return false;
        }
        return id == szEnd;
    }

    // After the header's identifier: everything up to the files information, then the names.
    bool Header(std::vector<std::u16string>& Names) {
        std::uint8_t id = 0;
        if (!Id(id)) return false;
        // Archive properties are typed blocks ended by type 0. All of them are skipped.
        if (id == szArchiveProperties) {
            for (;;) {
                std::uint64_t type = 0;
                if (!C.Number(type)) return false;
                if (type == 0) break;
                if (!SkipData()) return false;
            }
            if (!Id(id)) return false;
        }
        // Both streams informations are parsed only to move the cursor past them; a listing needs
        // nothing from them.
        TStreams ignored;
        if (id == szAdditionalStreamsInfo) {
            if (!StreamsInfo(ignored) || !Id(id)) return false;
        }
        if (id == szMainStreamsInfo) {
            if (!StreamsInfo(ignored) || !Id(id)) return false;
        }
        if (id == szFilesInfo) {
            if (!FilesInfo(Names) || !Id(id)) return false;
        }
        return id == szEnd;
    }

private:
    // Records the status and returns false, so that a caller can write return Fail(...).
    bool Fail(TExtractStatus Status) {
        Why = Status;
        return false;
    }

    // A length number followed by that many bytes.
    bool SkipData() {
        std::uint64_t n = 0;
        return C.Number(n) && C.Skip(n);
    }

    // N bits, highest bit of each byte first.
    static bool Bits(TCursor& From, std::uint64_t N, std::vector<bool>& Out) {
        // The byte count is rounded up, so N = 9 needs 2 bytes. It is checked before assign, so a
        // huge N fails without allocating a huge vector.
        if (N / 8 + (N % 8 != 0) > From.Left()) return false;
        Out.assign(static_cast<size_t>(N), false);
        std::uint8_t b = 0;
        for (size_t i = 0; i < Out.size(); ++i) {
            if (i % 8 == 0 && !From.Byte(b)) return false;
            // Bit i of a group of eight is tested against 0x80 >> i, so the first item is the
            // byte's top bit.
            Out[i] = (b & (0x80 >> (i % 8))) != 0;
        }
        return true;
    }

    // "All defined" or a bit per item, then a CRC per defined item.
    static bool Defined(TCursor& From, std::uint64_t N, std::vector<bool>& Out) {
        std::uint8_t all = 0;
        if (!From.Byte(all)) return false;
        // A nonzero byte means every item is defined and no bitmap follows.
        if (all) {
            // Each defined item is followed by four bytes of its own.
            if (N > From.Left() / 4) return false;
            // Because of the check above, N cannot exceed a quarter of the bytes left, which
            // bounds this allocation.
            Out.assign(static_cast<size_t>(N), true);
            return true;
        }
        return Bits(From, N, Out);
    }

    // With Folders given, the CRC of item i goes to Folders[i], so N must not exceed that array
    // (UnpackInfo passes the folder count). Without it, the CRCs are read and dropped.
    bool Digests(std::uint64_t N, TFolder* Folders = nullptr) {
        std::vector<bool> defined;
        if (!Defined(C, N, defined)) return false;
        for (size_t i = 0; i < defined.size(); ++i) {
            std::uint32_t crc = 0;
            if (!defined[i]) continue;
            if (!C.UInt32(crc)) return false;
            if (Folders) {
                Folders[i].CrcDefined = true;
                Folders[i].Crc = crc;
            }
        }
        return true;
    }

    bool PackInfo(TStreams& S) {
        std::uint64_t n = 0;
        // Each pack size takes at least one byte, so a count beyond the bytes left is broken; this
        // also bounds the resize below.
        if (!C.Number(S.PackPos) || !C.Number(n) || n > C.Left()) return false;
        for (;;) {
            std::uint8_t id = 0;
            if (!Id(id)) return false;
            if (id == szEnd) return true;
            if (id == szSize) {
                S.PackSizes.resize(static_cast<size_t>(n));
                for (auto& size : S.PackSizes)
                    if (!C.Number(size)) return false;
            } else if (id == szCrc) {
                if (!Digests(n)) return false;
            } else if (!SkipData()) {
                return false;
            }
        }
    }

    bool Folder(TFolder& F) {
        std::uint64_t coders = 0;
        // Between 1 and MaxCoders coders; zero would leave the folder without output.
        if (!C.Number(coders) || coders == 0 || coders > MaxCoders) return false;
        std::uint64_t inTotal = 0;
        for (std::uint64_t i = 0; i < coders; ++i) {
            std::uint8_t flags = 0;
            TCoder coder;
            if (!C.Byte(flags)) return false;
            // Alternative methods were never written by any 7z creator; 7-Zip refuses them too.
            if (flags & 0x80) return Fail(esUnsupported);
            // The low four bits give the identifier's length, 0 to 15 bytes.
            if (!C.Take(flags & 0x0F, coder.Method)) return false;
            // A simple coder has one input and one output; flag 0x10 gives explicit counts
            // instead.
            std::uint64_t in = 1, out = 1;
            if (flags & 0x10) {
                if (!C.Number(in) || !C.Number(out) || in > MaxCoderStreams || out > MaxCoderStreams)
                    return false;
            }
            // Flag 0x20 marks coder properties, such as the 5 bytes that UnpackLzma passes to the
            // decoder.
            if (flags & 0x20) {
                std::uint64_t size = 0;
                if (!C.Number(size) || !C.Take(size, coder.Props)) return false;
            }
            inTotal += in;
            F.OutStreams += out;
            F.Coders.push_back(coder);
        }
        // Explicit counts can add up to zero outputs, which would make bindPairs below underflow.
        if (F.OutStreams == 0) return false;
        // Bind pairs connect every output but one to an input; for example, two coders with one
        // input and one output each have one pair.
        const std::uint64_t bindPairs = F.OutStreams - 1;
        for (std::uint64_t i = 0; i < bindPairs; ++i) {
            std::uint64_t inIndex = 0, outIndex = 0;
            if (!C.Number(inIndex) || !C.Number(outIndex)) return false;
        }
        if (inTotal < bindPairs) return false;
        // The inputs left unbound are read from packed streams. In the two-coder example, 2 inputs
        // - 1 pair = 1 packed stream.
        F.PackedStreams = inTotal - bindPairs;
        // A single packed stream's index is implied, so it is stored only when there are several.
        if (F.PackedStreams > 1)
            for (std::uint64_t i = 0; i < F.PackedStreams; ++i) {
                std::uint64_t index = 0;
                if (!C.Number(index)) return false;
            }
        return true;
    }

    bool UnpackInfo(TStreams& S) {
        std::uint8_t id = 0, external = 0;
        std::uint64_t n = 0;
        // Each folder takes at least a byte, so n beyond the bytes left is broken; this bounds the
        // resize.
        if (!Id(id) || id != szFolder || !C.Number(n) || n > C.Left() || !C.Byte(external)) return false;
        // Folder definitions kept in another stream: no 7z creator writes that.
        if (external != 0) return Fail(esUnsupported);
        S.Folders.resize(static_cast<size_t>(n));
        for (auto& f : S.Folders)
            if (!Folder(f)) return false;
        if (!Id(id) || id != szCodersUnpackSize) return false;
        for (auto& f : S.Folders) {
            // One unpack size per output stream, each at least a byte.
            if (f.OutStreams > C.Left()) return false;
            f.UnpackSizes.resize(static_cast<size_t>(f.OutStreams));
            for (auto& size : f.UnpackSizes)
                if (!C.Number(size)) return false;
        }
        for (;;) {
            if (!Id(id)) return false;
            if (id == szEnd) return true;
            if (id == szCrc) {
                // n equals Folders.size() here, so Digests writes only within the array.
                if (!Digests(n, S.Folders.data())) return false;
            } else if (!SkipData()) {
                return false;
            }
        }
    }

    bool SubStreamsInfo(TStreams& S) {
        // A folder holds one stream unless NumUnpackStream says otherwise.
        std::vector<std::uint64_t> counts(S.Folders.size(), 1);
        std::uint8_t id = 0;
        for (;;) {
            if (!Id(id)) return false;
            if (id == szNumUnpackStream) {
                for (auto& n : counts)
                    if (!C.Number(n)) return false;
                continue;
            }
            // Properties other than these are skipped until a CRC list, a size list or the end.
            if (id == szCrc || id == szSize || id == szEnd) break;
            if (!SkipData()) return false;
        }
        if (id == szSize) {
            // Every size but each folder's last, which is what remains. Each read uses a byte, so
            // an absurd count ends at the end of the data.
            for (std::uint64_t n : counts)
                for (std::uint64_t j = 1; j < n; ++j) {
                    std::uint64_t size = 0;
                    if (!C.Number(size)) return false;
                }
            if (!Id(id)) return false;
        }
        // CRCs listed here cover only the streams whose CRC is not already known. A folder of
        // exactly one stream with a folder CRC is skipped; for counts {3, 1} where the second
        // folder has a CRC, 3 are expected.
        std::uint64_t unknownCrcs = 0;
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i] != 1 || !S.Folders[i].CrcDefined) {
                // More CRCs than the bits left could mark is a broken count; checked at every step
                // so that the sum cannot overflow.
                if (counts[i] > C.Left() * 8 + 8) return false;
                unknownCrcs += counts[i];
                if (unknownCrcs > C.Left() * 8 + 8) return false;
            }
        // Starts from the identifier already read above, then skips unknown properties up to the
        // end.
        for (;;) {
            if (id == szEnd) return true;
            if (id == szCrc) {
                if (!Digests(unknownCrcs)) return false;
            } else if (!SkipData()) {
                return false;
            }
            if (!Id(id)) return false;
        }
    }

    // Names, UTF-16LE, each ending with a zero unit; a name cut off by the end is not kept.
    bool SplitNames(TCursor& From, std::vector<std::u16string>& Out) {
        // Rest does not advance From. An odd trailing byte is ignored because units rounds down.
        const auto bytes = From.Rest();
        const size_t units = bytes.size() / 2;
        size_t start = 0;
        for (size_t i = 0; i < units; ++i) {
            // A zero unit at an even offset ends a name. For example, bytes 'a' 0 'b' 0 0 0 give
            // "ab", and two zero units in a row give an empty name.
            if (bytes[2 * i] != 0 || bytes[2 * i + 1] != 0) continue;
            std::u16string name(i - start, u'\0');
            for (size_t k = start; k < i; ++k)
                name[k - start] = static_cast<char16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
            Out.push_back(std::move(name));
            start = i + 1;
            if (Out.size() % NamesPerPoll == 0) {
                // On a stop, Fail leaves the budget's status in Why, so that FilesInfo can tell a
                // stop from damage.
                if (const TExtractStatus st = FBudget.Check(); st != esOk) return Fail(st);
            }
        }
        return true;
    }

    bool FilesInfo(std::vector<std::u16string>& Out) {
        std::uint64_t files = 0;
        // Every file costs at least a bit of the header; more files than bytes is a broken count.
        if (!C.Number(files) || files > C.Left()) return false;
        // emptyStream and folderAttr are sized to files at the start, so the listing loop can
        // index them for any i below the file count even when their properties are absent.
        std::vector<bool> emptyStream(static_cast<size_t>(files), false), emptyFile, anti, attrDefined,
            folderAttr(static_cast<size_t>(files), false);
        std::vector<std::u16string> names;
        // The number of empty-stream files, which is the length of the EmptyFile and Anti bitmaps.
        // When those come before EmptyStream, they are read as empty.
        std::uint64_t empties = 0;
        bool ok = true;
        for (;;) {
            std::uint64_t type = 0, size = 0;
            if (!C.Number(type)) {
                ok = false;
                break;
            }
            if (type == szEnd) break;
            if (!C.Number(size)) {
                ok = false;
                break;
            }
            std::span<const std::uint8_t> data;
            if (!C.Take(size, data)) {
                // A header cut short usually ends inside the names: keep the whole ones.
                if (type == szName && C.Left() > 0) {
                    TCursor rest(C.Rest());
                    std::uint8_t external = 0;
                    if (rest.Byte(external) && external == 0) SplitNames(rest, names);
                }
                ok = false;
                break;
            }
            TCursor p(data);
            bool good = true;
            switch (type) {
            case szEmptyStream:
                good = Bits(p, files, emptyStream);
                // Recounted at every EmptyStream property, so a repeated one replaces the previous
                // count.
                empties =
                    static_cast<std::uint64_t>(std::count(emptyStream.begin(), emptyStream.end(), true));
                break;
            case szEmptyFile:
                good = Bits(p, empties, emptyFile);
                break;
            case szAnti:
                good = Bits(p, empties, anti);
                break;
            case szName: {
                std::uint8_t external = 0;
                if (!p.Byte(external)) {
                    good = false;
                } else if (external != 0) {
                    // Fail returns false, so ok ends the loop with esUnsupported kept in Why.
                    ok = Fail(esUnsupported);
                } else {
                    // A repeated Name property replaces the earlier list instead of adding to it.
                    names.clear();
                    good = SplitNames(p, names);
                    // SplitNames fails only through the budget check. A status other than
                    // esDamaged then ends the loop and is kept.
                    if (!good && Why != esDamaged) ok = false;
                }
                break;
            }
            case szWinAttributes: {
                std::uint8_t external = 0;
                // A defined bitmap, an external byte that must be 0, then a 4-byte attribute for
                // each defined file.
                good = Defined(p, files, attrDefined) && p.Byte(external) && external == 0;
                for (size_t i = 0; good && i < attrDefined.size(); ++i) {
                    std::uint32_t attr = 0;
                    if (!attrDefined[i]) continue;
                    good = p.UInt32(attr);
                    // attrDefined has one entry per file, so i stays within folderAttr.
                    folderAttr[i] = (attr & AttributeFolder) != 0;
                }
                break;
            }
            default:
                break; // times, start positions, padding: nothing a listing needs
            }
            if (!ok) break;
            if (!good) {
                ok = Fail(esDamaged);
                break;
            }
        }
        // The names found are listed even when a later property is broken.
        size_t emptyIndex = 0;
        // Names beyond the file count are ignored, as are files without a name.
        const size_t listed = std::min<size_t>(names.size(), static_cast<size_t>(files));
        for (size_t i = 0; i < listed; ++i) {
            bool folder = folderAttr[i], deleted = false;
            if (emptyStream[i]) {
                // An empty-stream entry is a folder unless EmptyFile marks it; a missing bit
                // counts as a folder. Among files a (data), b (empty, marked) and c (empty,
                // unmarked), only c becomes "c\".
                folder = folder || !(emptyIndex < emptyFile.size() && emptyFile[emptyIndex]);
                // Anti items record deletions and are left out of the listing.
                deleted = emptyIndex < anti.size() && anti[emptyIndex];
                ++emptyIndex;
            }
            if (deleted) continue;
            std::u16string name = std::move(names[i]);
            // Separators become backslashes, and folders get one at the end, so "dir/sub" is
            // listed as "dir\sub\".
            std::replace(name.begin(), name.end(), u'/', u'\\');
            if (folder && (name.empty() || name.back() != u'\\')) name += u'\\';
            Out.push_back(std::move(name));
        }
        // Fewer names than files with no other fault means the list ended early. The names stay
        // listed and the status is esDamaged.
        if (ok && !names.empty() && names.size() < files) return Fail(esDamaged);
        return ok;
    }

    TCursor C;
    const TExtractBudget& FBudget;
};

// Unpacks a raw LZMA stream into Out, whose size is the size the header states.
TExtractStatus UnpackLzma(std::span<const std::uint8_t> Props, std::span<const std::uint8_t> Packed,
                          std::vector<std::uint8_t>& Out, const TExtractBudget& Budget) {
    // The decoder is closed on every return.
    std::unique_ptr<KwLzma, decltype(&kw_lzma_close)> z(
        kw_lzma_open(Props.data(), Props.size(), Out.data(), Out.size()), &kw_lzma_close);
    // Open fails on wrong or invalid properties, on an empty Out (UnpackHeader refuses a zero size
    // first) and on lack of memory.
    if (!z) {
        Out.clear();
        return esDamaged;
    }
    size_t inPos = 0, outPos = 0;
    for (;;) {
        // Checked before each step of at most LzmaStep output bytes; a stop keeps the part already
        // decoded.
        if (const TExtractStatus st = Budget.Check(); st != esOk) {
            Out.resize(outPos);
            return st;
        }
        size_t inLen = Packed.size() - inPos;
        const size_t before = outPos;
        // The limit is clamped to Out.size() inside kw_lzma_decode, so the last step may be
        // shorter than a megabyte.
        const int r = kw_lzma_decode(z.get(), outPos + LzmaStep, Packed.data() + inPos, &inLen, &outPos);
        // On return inLen holds the bytes consumed, not the bytes available.
        inPos += inLen;
        if (r == kwLzmaDone) {
            // With Out at 3 MB, an end mark after 2 MB leaves Out resized to 2 MB with esDamaged.
            const bool whole = outPos == Out.size();
            Out.resize(outPos);
            return whole ? esOk : esDamaged; // an end mark before the stated size
        }
        // Also stops a call that neither consumed input nor wrote output, which would otherwise
        // repeat forever.
        if (r != kwLzmaMore || (inLen == 0 && outPos == before)) {
            Out.resize(outPos);
            return esDamaged;
        }
    }
}

// Reads and unpacks the packed header that the streams information describes.
TExtractStatus UnpackHeader(TByteSource& Src, const TStreams& S, std::vector<std::uint8_t>& Out,
                            const TExtractBudget& Budget) {
    // A packed header must come from exactly one folder with at least one pack size.
    if (S.Folders.size() != 1 || S.PackSizes.empty()) return esDamaged;
    const TFolder& f = S.Folders[0];
    for (const TCoder& c : f.Coders)
        if (SameBytes(c.Method, MethodAes)) return esEncrypted;
    // 7z creators pack headers with LZMA alone; LZMA2 and filter chains are not read here.
    if (f.Coders.size() != 1 || f.PackedStreams != 1 || f.UnpackSizes.size() != 1) return esUnsupported;
    const TCoder& coder = f.Coders[0];
    const bool copy = SameBytes(coder.Method, MethodCopy);
    if (!copy && !SameBytes(coder.Method, MethodLzma)) return esUnsupported;

    const std::uint64_t fileSize = Src.Size();
    // S.PackPos is tested against the file size first, so this sum is checked only when it cannot
    // have wrapped.
    const std::uint64_t packPos = SignatureHeaderSize + S.PackPos;
    if (S.PackPos > fileSize || packPos >= fileSize) return esDamaged;
    const std::uint64_t packSize = S.PackSizes[0];
    const std::uint64_t unpackSize = f.UnpackSizes[0];
    // MaxSevenZipHeaderBytes bounds the buffer allocated below.
    if (unpackSize > MaxSevenZipHeaderBytes) return esTooLarge;
    // With packSize 100, an unpackSize up to 206,847 passes, because 206,847 / 2048 = 100.
    if (unpackSize == 0 || unpackSize / MaxHeaderRatio > packSize) return esDamaged;
    std::vector<std::uint8_t> packed;
    // Reads only what the file holds; cut records a shortfall against the stated pack size.
    Src.ReadInto(packPos, static_cast<size_t>(std::min<std::uint64_t>(packSize, fileSize - packPos)), packed);
    const bool cut = packed.size() < packSize;

    TExtractStatus status = esOk;
    if (copy) {
        Out = std::move(packed);
        // Copied bytes beyond the stated size are dropped; fewer bytes than stated are damage.
        if (Out.size() > unpackSize) Out.resize(static_cast<size_t>(unpackSize));
        if (Out.size() < unpackSize) status = esDamaged;
    } else {
        // Sized to the stated length, so this buffer is also the decoder's whole dictionary.
        Out.resize(static_cast<size_t>(unpackSize));
        status = UnpackLzma(coder.Props, packed, Out, Budget);
    }
    // The CRC is checked only when unpacking succeeded. A cut packed stream counts as damaged even
    // when it decoded to full length.
    if (status == esOk && (cut || (f.CrcDefined && Crc32(Out) != f.Crc))) status = esDamaged;
    return status;
}

} // namespace

TExtractNames SevenZipNames(TByteSource& Src, const TExtractBudget& Budget) {
    TExtractNames r;
    // A stop ends the call before any read.
    if ((r.Status = Budget.Check()) != esOk) return r;
    std::uint8_t start[SignatureHeaderSize];
    const size_t got = Src.ReadAt(0, start, sizeof start);
    // Fewer bytes than the signature, or different ones, mean the file is not a 7z archive.
    if (got < sizeof Signature || std::memcmp(start, Signature, sizeof Signature) != 0) {
        r.Status = esNotThisFormat;
        return r;
    }
    // The start header's CRC guards the only pointer to the header: without it nothing is found.
    if (got < SignatureHeaderSize ||
        Crc32(std::span<const std::uint8_t>(start + 12, 20)) != LittleEndian(start + 8, 4)) {
        r.Status = esDamaged;
        return r;
    }
    // Start header fields, little-endian: the next header's offset at 12, its size at 20, its CRC
    // at 28. The start header's own CRC at 8 covers bytes 12 to 31.
    const std::uint64_t nextOffset = LittleEndian(start + 12, 8);
    const std::uint64_t nextSize = LittleEndian(start + 20, 8);
    const std::uint32_t nextCrc = static_cast<std::uint32_t>(LittleEndian(start + 28, 4));
    // An empty archive keeps esOk from the budget check above and lists no names.
    if (nextSize == 0) return r; // an empty archive
    const std::uint64_t fileSize = Src.Size();
    // nextOffset is tested alone first, so the sum is compared only when it cannot have wrapped.
    if (nextOffset >= fileSize || SignatureHeaderSize + nextOffset >= fileSize) {
        r.Status = esDamaged; // cut off before its header: an unfinished download or copy
        return r;
    }
    if (nextSize > MaxSevenZipHeaderBytes) {
        r.Status = esTooLarge;
        return r;
    }
    const std::uint64_t headerPos = SignatureHeaderSize + nextOffset;
    std::vector<std::uint8_t> header;
    Src.ReadInto(headerPos, static_cast<size_t>(std::min(nextSize, fileSize - headerPos)), header);
    // A short read or a CRC mismatch marks the result damaged, but parsing goes on to salvage
    // names.
    TExtractStatus status = header.size() == nextSize && Crc32(header) == nextCrc ? esOk : esDamaged;

    std::uint8_t id = 0;
    // A packed header starts with its own identifier and a streams information that locates the
    // real header.
    if (!header.empty() && header[0] == szEncodedHeader) {
        THeaderParser streams(std::span<const std::uint8_t>(header).subspan(1), Budget);
        TStreams s;
        if (!streams.StreamsInfo(s)) {
            r.Status = streams.Why;
            return r;
        }
        std::vector<std::uint8_t> unpacked;
        const TExtractStatus st = UnpackHeader(Src, s, unpacked, Budget);
        // Encrypted, unsupported, too large or stopped ends the call without names. Damaged goes
        // on with the bytes that did unpack.
        if (st != esOk && st != esDamaged) {
            r.Status = st;
            return r;
        }
        if (st != esOk) status = st;
        header = std::move(unpacked);
    }
    THeaderParser parser(header, Budget);
    // The header, unpacked or not, must open with the header identifier; without it nothing is
    // listed.
    if (!parser.Id(id) || id != szHeader) {
        r.Status = esDamaged;
        return r;
    }
    // Names gathered before a fault stay in r.Names, with the fault's status.
    if (!parser.Header(r.Names)) status = parser.Why;
    r.Status = status;
    return r;
}

TExtractNames SevenZipEntryNames(const std::u16string& Path, const TExtractBudget& Budget) {
    // Any exception, including a failed allocation, ends as esUnreadable with no names.
    try {
        // The budget is checked before the file is opened.
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        TFileSource src(Path);
        if (!src.Ok()) return {{}, esUnreadable};
        return SevenZipNames(src, Budget);
    } catch (...) {
        return {{}, esUnreadable};
    }
}

} // namespace kw
