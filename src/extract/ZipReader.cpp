// ZIP archive reader over zlib.
#include "extract/ZipReader.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include <zlib.h>

#include "core/CaseFolding.h"
#include "extract/ByteSource.h"
#include "extract/TextDecode.h"

namespace kw {

namespace {

// Little-endian signatures that open each ZIP record: the local header, the central directory
// header, the end of central directory record, and the ZIP64 end record and its locator.
constexpr std::uint32_t SigLocal = 0x04034b50;
constexpr std::uint32_t SigCentral = 0x02014b50;
constexpr std::uint32_t SigEnd = 0x06054b50;
constexpr std::uint32_t SigEnd64 = 0x06064b50;
constexpr std::uint32_t SigEnd64Locator = 0x07064b50;
// Fixed sizes of the end record, central header and local header, not counting their variable
// name, extra and comment parts; ChunkSize bounds every read and inflate buffer.
constexpr size_t EndSize = 22;
constexpr size_t CentralSize = 46;
constexpr size_t LocalSize = 30;
constexpr size_t ChunkSize = 64 * 1024;

// ZIP stores integers little-endian, so p[0] is the lowest byte: bytes 50 4B 03 04 give
// 0x04034b50, which is SigLocal.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// Two 32-bit halves, the low half first.
std::uint64_t U64(const std::uint8_t* p) {
    return U32(p) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
}

// A name with no byte of 0x80 or above reads the same as UTF-8 and as code page 437, so it is
// decoded as UTF-8 even without the UTF-8 flag.
bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Walks the extra field blocks (id, size, data) of one header.
template <typename F> void ForEachExtra(const std::uint8_t* p, size_t n, F&& f) {
    // Each block is a 2-byte id, a 2-byte length, then that many bytes. A block whose length runs
    // past n stops the walk, so f only sees data inside the field: with n = 10, a block of length
    // 8 at i = 0 needs 12 bytes and is dropped.
    size_t i = 0;
    while (i + 4 <= n) {
        const std::uint16_t id = U16(p + i), len = U16(p + i + 2);
        if (i + 4 + len > n) break;
        f(id, p + i + 4, static_cast<size_t>(len));
        i += 4 + len;
    }
}

} // namespace

// Only a pointer is kept, which is why the budget must outlive the reader.
TZipReader::TZipReader(const TExtractBudget& Budget) : FBudget(&Budget) {}
TZipReader::~TZipReader() = default;

// When the file cannot be opened, the reader is reset, so Entries and ReadEntry show nothing left
// over from an earlier archive.
bool TZipReader::Open(const std::u16string& Path) {
    auto src = std::make_unique<TFileSource>(Path);
    if (!src->Ok()) {
        FSource.reset();
        FEntries.clear();
        FStatus = esUnreadable;
        return false;
    }
    return Open(std::move(src));
}

bool TZipReader::OpenMemory(std::span<const std::uint8_t> Data) {
    return Open(std::make_unique<TMemorySource>(Data));
}

// Every Open resets all per-archive state before reading, so one reader can be reused on several
// archives.
bool TZipReader::Open(std::unique_ptr<TByteSource> Source) {
    FSource = std::move(Source);
    FEntries.clear();
    FTruncated = false;
    FBase = 0;
    FStatus = esOk;
    try {
        return ReadCentralDirectory();
    } catch (...) {
        // Out of memory on an absurd directory: keep what was read.
        FTruncated = true;
        FStatus = esDamaged;
        return !FEntries.empty();
    }
}

// Finds the end record and an optional ZIP64 record, works out how many bytes were prepended, then
// parses central headers into FEntries. It returns false only when the file is shorter than an end
// record or no end record is found; a directory that breaks off still returns true.
bool TZipReader::ReadCentralDirectory() {
    const std::uint64_t size = FSource->Size();
    if (size < EndSize) return false;

    // The end record sits in the last 22 bytes plus a comment of up to 65,535 bytes.
    const std::uint64_t tailStart = size > EndSize + 0xFFFF ? size - (EndSize + 0xFFFF) : 0;
    // At most 65,557 bytes are read: the fixed record plus the largest comment.
    std::vector<std::uint8_t> tail;
    FSource->ReadInto(tailStart, static_cast<size_t>(size - tailStart), tail);
    if (tail.size() < EndSize) return false;
    // Prefer a record whose comment reaches exactly to the end; a comment may itself contain
    // the signature. Accept trailing bytes after the comment as a second choice, and a comment
    // length that runs past the end (some writers get it wrong) as the last.
    std::int64_t endAt = -1;
    for (int pass = 0; pass < 3 && endAt < 0; ++pass)
        for (std::int64_t i = static_cast<std::int64_t>(tail.size() - EndSize); i >= 0; --i) {
            const std::uint8_t* p = tail.data() + i;
            if (U32(p) != SigEnd) continue;
            // stop is where this record's comment would end. A record at i = 78 with comment
            // length 0 stops at 100, exactly the end of a 100-byte tail, and wins pass 0. The scan
            // runs backwards, so the last matching signature wins within a pass.
            const std::uint64_t stop = static_cast<std::uint64_t>(i) + EndSize + U16(p + 20);
            if (pass == 2 || (pass == 0 ? stop == tail.size() : stop <= tail.size())) {
                endAt = i;
                break;
            }
        }
    if (endAt < 0) return false;
    const std::uint8_t* e = tail.data() + endAt;
    const std::uint64_t endPos = tailStart + static_cast<std::uint64_t>(endAt);
    // End-record fields: total entry count at offset 10, directory size at 12, directory offset at
    // 16. cdEnd is where the directory must end: the end record itself, unless a ZIP64 record is
    // found.
    std::uint64_t count = U16(e + 10);
    std::uint64_t cdSize = U32(e + 12);
    std::uint64_t cdOffset = U32(e + 16);
    std::uint64_t cdEnd = endPos;

    // ZIP64: the locator lies just before the end record and points to the 64-bit record.
    if (endPos >= 20) {
        std::uint8_t loc[20];
        // The 20-byte locator holds, at offset 8, the 64-bit position of the ZIP64 end record.
        if (FSource->ReadAt(endPos - 20, loc, 20) == 20 && U32(loc) == SigEnd64Locator) {
            std::uint64_t at = U64(loc + 8);
            std::uint8_t rec[56];
            bool ok = FSource->ReadAt(at, rec, 56) == 56 && U32(rec) == SigEnd64;
            // 76 is the 20-byte locator plus the 56 bytes read from the ZIP64 record, so this
            // retry looks for that record directly in front of the locator.
            if (!ok && endPos >= 76) {
                at = endPos - 76; // archives with bytes prepended after the fact
                ok = FSource->ReadAt(at, rec, 56) == 56 && U32(rec) == SigEnd64;
            }
            if (ok) {
                // The 64-bit values replace the 16- and 32-bit ones, and the directory is then
                // taken to end where the ZIP64 record begins.
                count = U64(rec + 32);
                cdSize = U64(rec + 40);
                cdOffset = U64(rec + 48);
                cdEnd = at;
            }
        }
    }

    // Bytes in front of the archive (a self-extractor stub) shift every stored offset.
    if (cdOffset <= cdEnd && cdSize <= cdEnd - cdOffset) FBase = cdEnd - cdOffset - cdSize;
    // If the record says the directory is 100 bytes at offset 1000, but it actually ends at 1300,
    // FBase is 200 and the directory is looked for at 1200.
    std::uint64_t cdStart = cdOffset + FBase;
    std::uint8_t sig[4];
    // The shift is kept only if a central header signature really sits at the shifted start;
    // otherwise the offsets are used as stored.
    if (FBase != 0 && !(FSource->ReadAt(cdStart, sig, 4) == 4 && U32(sig) == SigCentral)) {
        FBase = 0;
        cdStart = cdOffset;
    }
    // An offset past the end leaves nothing to read. That counts as success only for an archive
    // that announces no entries.
    if (cdStart > size) return count == 0;
    // Clamped, so a short file yields the headers it does hold.
    cdSize = std::min(cdSize, size - cdStart);

    std::vector<std::uint8_t> cd;
    FSource->ReadInto(cdStart, static_cast<size_t>(cdSize), cd);
    size_t pos = 0;
    while (pos + CentralSize <= cd.size()) {
        // Every 100 entries the thread yields and the budget is polled. A spent budget stops the
        // parse with the entries read so far, and its reason is left in FStatus.
        if (FEntries.size() % 100 == 0) {
            if (!FEntries.empty()) std::this_thread::yield();
            if (!WithinBudget()) break;
        }
        const std::uint8_t* h = cd.data() + pos;
        // A missing signature, or a header whose variable parts overrun the directory, ends the
        // parse; whether this counts as truncation is decided after the loop by the announced
        // count.
        if (U32(h) != SigCentral) break;
        const size_t nameLen = U16(h + 28), extraLen = U16(h + 30), commentLen = U16(h + 32);
        if (pos + CentralSize + nameLen + extraLen + commentLen > cd.size()) break;
        TZipEntry en;
        // Central header fields: flags at 8, method at 10, CRC at 16, sizes at 20 and 24, local
        // header offset at 42.
        en.Flags = U16(h + 8);
        en.Method = U16(h + 10);
        en.Crc32 = U32(h + 16);
        en.CompressedSize = U32(h + 20);
        en.UncompressedSize = U32(h + 24);
        en.LocalHeaderOffset = U32(h + 42);
        const std::string_view rawName(reinterpret_cast<const char*>(h + CentralSize), nameLen);
        const std::uint8_t* extra = h + CentralSize + nameLen;
        bool haveUnicodePath = false;
        ForEachExtra(extra, extraLen, [&](std::uint16_t id, const std::uint8_t* d, size_t n) {
            if (id == 0x0001) {
                // Only the fields whose 32-bit value is saturated are present, in this order.
                size_t k = 0;
                auto take = [&](std::uint64_t& v) {
                    if (v == 0xFFFFFFFFu && k + 8 <= n) {
                        v = U64(d + k);
                        k += 8;
                    }
                };
                // The order matters because only saturated fields take 8 bytes. If only the offset
                // is 0xFFFFFFFF, the first 8 bytes of the block are the offset.
                take(en.UncompressedSize);
                take(en.CompressedSize);
                take(en.LocalHeaderOffset);
            } else if (id == 0x7075 && n >= 5 && d[0] == 1 && !haveUnicodePath) {
                // Info-ZIP Unicode path: valid only while it still belongs to this name.
                const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(rawName.data()),
                                        static_cast<uInt>(rawName.size()));
                const std::string_view u(reinterpret_cast<const char*>(d + 5), n - 5);
                // Only the first Unicode path block that passes the CRC and UTF-8 checks is used;
                // later ones are ignored through haveUnicodePath.
                if (U32(d + 1) == crc && IsValidUtf8(u)) {
                    en.Name = Utf8ToUtf16(u);
                    haveUnicodePath = true;
                }
            }
        });
        // Without a usable Unicode path, flag bit 11 (0x800) marks a UTF-8 name; any other
        // non-ASCII name is decoded as code page 437.
        if (!haveUnicodePath) {
            if ((en.Flags & 0x800) || IsAscii(rawName))
                en.Name = Utf8ToUtf16(rawName);
            else
                en.Name = DecodeCp437(rawName);
        }
        FEntries.push_back(std::move(en));
        pos += CentralSize + nameLen + extraLen + commentLen;
    }
    // Fewer entries than announced marks the directory truncated. A budget status already in
    // FStatus is kept rather than replaced by esDamaged.
    FTruncated = FEntries.size() < count;
    if (FTruncated && FStatus == esOk) FStatus = esDamaged;
    return true;
}

bool TZipReader::WithinBudget() {
    const TExtractStatus st = FBudget->Check();
    if (st == esOk) return true;
    FStatus = st;
    return false;
}

// Linear scan in archive order, so of two names that differ only in case, the first wins. Lengths
// are compared first, and each character is compared after LowerChar.
int TZipReader::Find(std::u16string_view Name) const {
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const std::u16string& n = FEntries[i].Name;
        if (n.size() != Name.size()) continue;
        size_t k = 0;
        while (k < n.size() && LowerChar(n[k]) == LowerChar(Name[k]))
            ++k;
        if (k == n.size()) return static_cast<int>(i);
    }
    return -1;
}

// Method 0 is copied as is and method 8 is inflated. The data start comes from the local header's
// own name and extra lengths (offsets 26 and 28), which may differ from the central header's.
bool TZipReader::ReadEntry(size_t Index, const TSink& Sink, std::uint64_t MaxBytes) {
    if (!FSource || Index >= FEntries.size()) return false;
    const TZipEntry& en = FEntries[Index];
    if (en.Encrypted() || (en.Method != 0 && en.Method != 8)) return false;
    std::uint8_t lh[LocalSize];
    const std::uint64_t at = FBase + en.LocalHeaderOffset;
    // at < LocalHeaderOffset catches FBase + offset wrapping around 64 bits.
    if (at < en.LocalHeaderOffset || FSource->ReadAt(at, lh, LocalSize) != LocalSize || U32(lh) != SigLocal)
        return false;
    const std::uint64_t dataStart = at + LocalSize + U16(lh + 26) + U16(lh + 28);
    const std::uint64_t size = FSource->Size();
    if (dataStart > size) return false;
    // packed is clamped to the bytes the file has. left is the output cap: a declared size of 10
    // MB with MaxBytes of 1 MB allows 1 MB.
    const std::uint64_t packed = std::min(en.CompressedSize, size - dataStart);
    std::uint64_t left = std::min(en.UncompressedSize, MaxBytes); // output still allowed
    // The buffer holds between 1 byte and 64 KiB, so in.data() is usable even for an empty entry.
    std::vector<std::uint8_t> in(
        static_cast<size_t>(std::min<std::uint64_t>(ChunkSize, std::max<std::uint64_t>(packed, 1))));

    if (en.Method == 0) {
        std::uint64_t pos = 0;
        while (pos < packed && left > 0) {
            // A spent budget still returns true; the sink keeps what it already got, and FStatus
            // tells why the read stopped.
            if (!WithinBudget()) return true;
            const size_t want = static_cast<size_t>(std::min<std::uint64_t>({in.size(), packed - pos, left}));
            const size_t got = FSource->ReadAt(dataStart + pos, in.data(), want);
            if (got == 0 || !Sink(in.data(), got)) break;
            pos += got;
            left -= got;
        }
        return true;
    }

    z_stream z{};
    // Negative window bits select raw deflate, the form ZIP stores, with no zlib header or
    // trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    std::vector<std::uint8_t> out(ChunkSize);
    std::uint64_t pos = 0;
    bool done = false;
    while (!done && left > 0) {
        if (!WithinBudget()) break;
        // New input is read only after zlib has used up the previous chunk.
        if (z.avail_in == 0) {
            if (pos >= packed) break; // data ends before the stream does: keep what came out
            const size_t want = static_cast<size_t>(std::min<std::uint64_t>(in.size(), packed - pos));
            const size_t got = FSource->ReadAt(dataStart + pos, in.data(), want);
            if (got == 0) break;
            pos += got;
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(got);
        }
        z.next_out = out.data();
        // Output per call is capped at left, so the sink never receives more than min(declared
        // size, MaxBytes) in total.
        z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(out.size(), left));
        const int rc = inflate(&z, Z_NO_FLUSH);
        const size_t produced = static_cast<size_t>(z.next_out - out.data());
        if (produced) {
            left -= produced;
            if (!Sink(out.data(), produced)) break;
        }
        if (rc == Z_STREAM_END)
            done = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            break; // damaged data
        else if (rc == Z_BUF_ERROR && produced == 0 && z.avail_in != 0)
            break;
    }
    // Runs on every path after a successful init. The result stays true even when damaged data
    // ended the inflate early.
    inflateEnd(&z);
    return true;
}

// Collects every chunk into Out. An exception, such as a failed allocation, empties Out and
// reports false.
bool TZipReader::ReadEntry(size_t Index, std::string& Out, std::uint64_t MaxBytes) {
    Out.clear();
    try {
        return ReadEntry(
            Index,
            [&Out](const std::uint8_t* d, size_t n) {
                Out.append(reinterpret_cast<const char*>(d), n);
                return true;
            },
            MaxBytes);
    } catch (...) {
        Out.clear();
        return false;
    }
}

// "a/./b/../c//d" with separator "/" gives parts a, c, d, so the result is "a/c/d". "../x" gives
// "x", and leading separators leave empty parts that are dropped, so the result never starts with
// "/".
std::u16string CollapseEntryPath(std::u16string_view Path, std::u16string_view Separators) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    // Running i up to Path.size() closes the last segment.
    for (size_t i = 0; i <= Path.size(); ++i) {
        if (i < Path.size() && Separators.find(Path[i]) == std::u16string_view::npos) continue;
        const std::u16string_view part = Path.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::u16string r;
    for (auto part : parts) {
        if (!r.empty()) r += u'/';
        r += part;
    }
    return r;
}

} // namespace kw
