// Test helpers for the extract tests: a tiny zip writer (including deliberately broken
// archives), a unique temporary folder, and file helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

#include "extract/ExtractBudget.h"

namespace kw::test {

// A clock that moves only when told to, so that time limits are tested without waiting.
class TManualClock final : public IClock {
public:
    // The clock starts at a large nonzero tick, so a start time taken from it is never 0.
    explicit TManualClock(std::uint64_t Start = 1000000) : FNow(Start) {}
    std::uint64_t TickCount() const override { return FNow; }
    void Advance(std::uint64_t Ms) { FNow += Ms; }

private:
    std::uint64_t FNow;
};

// A budget with only the document size limit, on the real clock.
inline TExtractBudget DocSizeBudget(std::uint64_t MaxSizeDoc) {
    // One token that is never stopped serves every budget this function builds.
    static const TStopToken never;
    TSearchLimits l;
    // The search-time limit is set to 0x7fffffff so that it does not end the run.
    l.MaxSearchSeconds = 0x7fffffff;
    l.MaxSecondsPerFile = 0;
    l.MaxSizeDoc = MaxSizeDoc;
    return TExtractBudget(never, l, SteadyClock(), SteadyClock().TickCount());
}

// A budget of a search that has been stopped.
inline TExtractBudget StoppedBudget() {
    // The token is shared by all calls. A stop is requested again on each call, so every budget
    // built here sees a stopped search.
    static TStopToken stopped;
    stopped.Request(scUser);
    return TExtractBudget(stopped, TExtractBudget::NoLimits().Limits(), SteadyClock(),
                          SteadyClock().TickCount());
}

// Negative window bits produce raw deflate data without a zlib header or trailer, as zip entries
// store it. The buffer is deflateBound plus 16 bytes so that one Z_FINISH call can write all the
// output, which is then trimmed to total_out.
inline std::string DeflateRaw(const std::string& In, int Level = 6) {
    z_stream z{};
    deflateInit2(&z, Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(In.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
    z.avail_in = static_cast<uInt>(In.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// By default an entry is deflated, has its real size, sits at its real offset and has its own
// local header. The optional fields change these defaults.
struct TTestZipEntry {
    TTestZipEntry(std::string AName, std::string AData, bool ADeflated = true, std::uint16_t AFlags = 0)
        : Name(std::move(AName)), Data(std::move(AData)), Deflated(ADeflated), Flags(AFlags) {}

    std::string Name; // raw bytes as stored
    std::string Data;
    bool Deflated = true;
    std::uint16_t Flags = 0;                   // 0x800 = UTF-8 name
    std::optional<std::uint32_t> DeclaredSize; // uncompressed size written to the headers
    std::optional<std::uint32_t> LocalOffset;  // overrides the real local header offset
    std::string CentralExtra;
    int ReuseDataOf = -1; // point the central record at an earlier entry's local header
};

// Each optional value overrides the matching field of the end record. The setters return *this so
// that calls can be chained.
struct TTestZipOptions {
    std::string Comment;
    std::string Prefix; // bytes before the archive, as in a self-extractor
    bool Zip64 = false;
    std::optional<std::uint16_t> Count;
    std::optional<std::uint32_t> CdOffset;
    std::optional<std::uint32_t> CdSize;

    TTestZipOptions& SetComment(std::string v) {
        Comment = std::move(v);
        return *this;
    }
    TTestZipOptions& SetPrefix(std::string v) {
        Prefix = std::move(v);
        return *this;
    }
    TTestZipOptions& SetZip64() {
        Zip64 = true;
        return *this;
    }
    TTestZipOptions& SetCount(std::uint16_t v) {
        Count = v;
        return *this;
    }
    TTestZipOptions& SetCdOffset(std::uint32_t v) {
        CdOffset = v;
        return *this;
    }
    TTestZipOptions& SetCdSize(std::uint32_t v) {
        CdSize = v;
        return *this;
    }
};

// Writes the low 16 bits little-endian. Put32 and Put64 build on it with the low half first.
inline void Put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
inline void Put64(std::string& s, std::uint64_t v) {
    Put32(s, static_cast<std::uint32_t>(v));
    Put32(s, static_cast<std::uint32_t>(v >> 32));
}

// The archive is laid out as follows: a local header and data for each entry, then the central
// directory, then, for Zip64, the Zip64 end record and its locator, then the end record and
// comment. All offsets are counted from after Prefix.
inline std::string BuildZip(const std::vector<TTestZipEntry>& Entries, const TTestZipOptions& O = {}) {
    std::string out = O.Prefix, cd;
    std::vector<std::uint32_t> offsets;
    for (size_t i = 0; i < Entries.size(); ++i) {
        const auto& e = Entries[i];
        const std::string packed = e.Deflated ? DeflateRaw(e.Data) : e.Data;
        const std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), static_cast<uInt>(e.Data.size())));
        const std::uint32_t usize = e.DeclaredSize.value_or(static_cast<std::uint32_t>(e.Data.size()));
        const std::uint16_t method = e.Deflated ? 8 : 0;
        // The offset does not count the prefix. Stored offsets are therefore short by the prefix
        // length, as in a self-extractor.
        std::uint32_t offset = static_cast<std::uint32_t>(out.size() - O.Prefix.size());
        std::uint32_t csize = static_cast<std::uint32_t>(packed.size());
        // A reused entry writes no local header. Its central record points at the earlier entry's
        // header, and its compressed size is recomputed from that entry's data.
        if (e.ReuseDataOf >= 0) {
            offset = offsets[static_cast<size_t>(e.ReuseDataOf)];
            const auto& first = Entries[static_cast<size_t>(e.ReuseDataOf)];
            csize = static_cast<std::uint32_t>((first.Deflated ? DeflateRaw(first.Data) : first.Data).size());
        } else {
            Put32(out, 0x04034b50);
            Put16(out, 20);
            Put16(out, e.Flags);
            Put16(out, method);
            Put32(out, 0);
            Put32(out, crc);
            Put32(out, csize);
            Put32(out, usize);
            Put16(out, static_cast<std::uint32_t>(e.Name.size()));
            Put16(out, 0);
            out += e.Name;
            out += packed;
        }
        offsets.push_back(offset);
        std::string extra = e.CentralExtra;
        // The Zip64 extra field has ID 1 and 24 bytes: the uncompressed size, the compressed size
        // and the local offset. It is placed ahead of any custom extra field.
        if (O.Zip64) {
            std::string z;
            Put16(z, 1);
            Put16(z, 24);
            Put64(z, usize);
            Put64(z, csize);
            Put64(z, e.LocalOffset.value_or(offset));
            extra = z + extra;
        }
        Put32(cd, 0x02014b50);
        Put16(cd, 45);
        Put16(cd, 45);
        Put16(cd, e.Flags);
        Put16(cd, method);
        Put32(cd, 0);
        Put32(cd, crc);
        // With Zip64, these central fields hold 0xFFFFFFFF so that a reader takes the values from
        // the extra field.
        Put32(cd, O.Zip64 ? 0xFFFFFFFFu : csize);
        Put32(cd, O.Zip64 ? 0xFFFFFFFFu : usize);
        Put16(cd, static_cast<std::uint32_t>(e.Name.size()));
        Put16(cd, static_cast<std::uint32_t>(extra.size()));
        Put16(cd, 0);
        Put16(cd, 0);
        Put16(cd, 0);
        Put32(cd, 0);
        Put32(cd, O.Zip64 ? 0xFFFFFFFFu : e.LocalOffset.value_or(offset));
        cd += e.Name;
        cd += extra;
    }
    const std::uint64_t cdOffset = out.size() - O.Prefix.size();
    out += cd;
    if (O.Zip64) {
        // The Zip64 end record comes first, with its remaining size of 44. The locator follows,
        // pointing back to the record's offset and giving a disk count of 1.
        const std::uint64_t end64 = out.size() - O.Prefix.size();
        Put32(out, 0x06064b50);
        Put64(out, 44);
        Put16(out, 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, Entries.size());
        Put64(out, Entries.size());
        Put64(out, cd.size());
        Put64(out, cdOffset);
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, end64);
        Put32(out, 1);
    }
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    // With Zip64 the entry counts hold 0xFFFF. O.Count, if set, overrides both count fields.
    const std::uint16_t count = O.Zip64 ? 0xFFFF : static_cast<std::uint16_t>(Entries.size());
    Put16(out, O.Count.value_or(count));
    Put16(out, O.Count.value_or(count));
    Put32(out, O.CdSize.value_or(O.Zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cd.size())));
    Put32(out, O.CdOffset.value_or(O.Zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cdOffset)));
    Put16(out, static_cast<std::uint32_t>(O.Comment.size()));
    out += O.Comment;
    return out;
}

// The span points into s and is valid only while s is alive and unchanged.
inline std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The parent folders are created first. An existing file is truncated.
inline void WriteFile(const std::filesystem::path& p, const std::string& data) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A missing file yields an empty string, because the failed stream supplies no characters.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// KW_SOURCE_DIR must be defined at build time, naming the folder that holds "tests".
inline std::filesystem::path FixturePath(const char* Name) {
    return std::filesystem::path(KW_SOURCE_DIR) / "tests" / "extract" / "fixtures" / Name;
}

// A folder of its own for one test, removed afterwards.
class TTempFolder {
public:
    // The folder name uses two draws from std::random_device, so tests running at the same time
    // get different folders.
    TTempFolder() {
        std::random_device rd;
        FPath = std::filesystem::temp_directory_path() /
                ("kwtest_extract_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(FPath);
    }
    // The error_code overload of remove_all keeps the destructor from throwing if removal fails.
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    const std::filesystem::path& Path() const { return FPath; }
    // An empty Sub gives the folder itself.
    std::u16string U16(const std::string& Sub = "") const {
        return Sub.empty() ? FPath.u16string() : (FPath / Sub).u16string();
    }

private:
    std::filesystem::path FPath;
};

} // namespace kw::test
