// Plain text files, whole or in pieces.
#include "extract/TextFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/CaseFolding.h"
#include "extract/TextDecode.h"
#include "matching/SearchEngine.h"

namespace kw {

namespace fs = std::filesystem;

namespace {

enum TEncoding : std::uint8_t { enUtf8, enUtf16LE, enUtf16BE, enWindows1252 };

bool IsBlank(char16_t c) {
    return c <= u' ';
}

// The number of bytes at the end of Bytes that start a UTF-8 sequence still waiting for its
// continuation bytes; they belong to the next piece.
size_t IncompleteUtf8Tail(std::string_view Bytes) {
    const size_t n = Bytes.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(Bytes[n - back]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return len > back ? back : 0;
    }
    return 0;
}

struct TFileCloser {
    void operator()(std::FILE* F) const { std::fclose(F); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// Unbuffered: the pieces are large, and a stream buffer would only copy them once more.
TFile OpenForReading(const std::u16string& Path) {
    if (Path.empty()) return nullptr;
#if defined(_WIN32)
    TFile f(_wfopen(fs::path(Path).c_str(), L"rb"));
#else
    TFile f(std::fopen(fs::path(Path).c_str(), "rb"));
#endif
    if (f) std::setvbuf(f.get(), nullptr, _IONBF, 0);
    return f;
}

bool SeekTo(std::FILE* F, std::uint64_t Offset) {
#if defined(_WIN32)
    return _fseeki64(F, static_cast<long long>(Offset), SEEK_SET) == 0;
#else
    return fseeko(F, static_cast<off_t>(Offset), SEEK_SET) == 0;
#endif
}

// The size the file has now; false when it cannot be told.
bool FileSizeOf(std::FILE* F, std::uint64_t& Size) {
#if defined(_WIN32)
    const bool ok = _fseeki64(F, 0, SEEK_END) == 0;
    const long long end = ok ? _ftelli64(F) : -1;
#else
    const bool ok = fseeko(F, 0, SEEK_END) == 0;
    const off_t end = ok ? ftello(F) : -1;
#endif
    if (end < 0 || !SeekTo(F, 0)) return false;
    Size = static_cast<std::uint64_t>(end);
    return true;
}

// The bytes of one piece after the few carried over from the piece before. One block per file,
// never zero-filled: reading fills it.
class TPieceBuffer {
public:
    explicit TPieceBuffer(size_t Capacity)
        : FData(std::make_unique_for_overwrite<char[]>(Capacity)), FCapacity(Capacity) {}

    // Moves the last Keep bytes to the front and reads up to Count bytes after them; the number
    // read (short only at the end of the file or on an error).
    size_t Refill(std::FILE* F, size_t Keep, size_t Count) {
        Keep = std::min(Keep, FSize);
        Count = std::min(Count, FCapacity - Keep);
        if (Keep) std::memmove(FData.get(), FData.get() + FSize - Keep, Keep);
        size_t got = 0;
        while (got < Count) {
            const size_t n = std::fread(FData.get() + Keep + got, 1, Count - got, F);
            if (n == 0) break;
            got += n;
        }
        FSize = Keep + got;
        return got;
    }
    std::string_view Bytes() const { return {FData.get(), FSize}; }

private:
    std::unique_ptr<char[]> FData;
    size_t FCapacity;
    size_t FSize = 0;
};

// The piece buffer's size: one piece, and what a piece may carry over (at most three bytes of a
// UTF-8 sequence).
size_t PieceCapacity(std::uint64_t Size, size_t PieceBytes) {
    return static_cast<size_t>(std::min<std::uint64_t>(Size, PieceBytes)) + 4;
}

// Whether the first Size bytes of F are valid UTF-8 as a whole, read piece by piece. A sequence
// cut off by the end makes the file not UTF-8, as it does when the file is read whole.
TExtractStatus StreamIsUtf8(std::FILE* F, std::uint64_t Size, size_t PieceBytes, TPieceBuffer& Buf,
                            const TExtractBudget& Budget, bool& Utf8) {
    Utf8 = true;
    std::uint64_t pos = 0;
    size_t carry = 0;
    while (pos < Size) {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return st;
        const size_t got =
            Buf.Refill(F, carry, static_cast<size_t>(std::min<std::uint64_t>(PieceBytes, Size - pos)));
        if (got == 0) break;
        pos += got;
        const std::string_view bytes = Buf.Bytes();
        const size_t tail = IncompleteUtf8Tail(bytes);
        if (!IsValidUtf8(bytes.substr(0, bytes.size() - tail))) {
            Utf8 = false;
            return esOk;
        }
        carry = tail;
    }
    Utf8 = carry == 0;
    return esOk;
}

} // namespace

std::u16string ReadTextFile(const std::u16string& Path) {
    try {
        const TFile f = OpenForReading(Path);
        std::uint64_t size = 0;
        if (!f || !FileSizeOf(f.get(), size) || size == 0) return {};
        TPieceBuffer buf(static_cast<size_t>(size));
        buf.Refill(f.get(), 0, static_cast<size_t>(size));
        return DecodeTextBytes(buf.Bytes(), false);
    } catch (...) {
        return {};
    }
}

TTextFileMatch SearchTextFile(const std::u16string& Path, TSearchEngine& Engine, const TExtractBudget& Budget,
                              std::size_t PieceBytes) {
    TTextFileMatch r;
    try {
        if ((r.Status = Budget.Check()) != esOk) return r;
        PieceBytes = std::max<std::size_t>(PieceBytes, 16);
        const TFile file = OpenForReading(Path);
        std::uint64_t size = 0;
        if (!file || !FileSizeOf(file.get(), size)) {
            r.Status = esUnreadable;
            return r;
        }
        // A file that grows while it is read is searched up to the size it had at the start.
        if (size == 0) return r;
        std::FILE* const f = file.get();
        auto pieceAt = [&](std::uint64_t at) {
            return static_cast<size_t>(std::min<std::uint64_t>(size - at, PieceBytes));
        };

        TPieceBuffer buf(PieceCapacity(size, PieceBytes));
        std::uint64_t pos = buf.Refill(f, 0, pieceAt(0));
        std::string_view head = buf.Bytes();
        TEncoding enc = enWindows1252;
        size_t mark = 0;
        if (head.starts_with("\xEF\xBB\xBF"))
            enc = enUtf8, mark = 3;
        else if (head.starts_with("\xFF\xFE"))
            enc = enUtf16LE, mark = 2;
        else if (head.starts_with("\xFE\xFF"))
            enc = enUtf16BE, mark = 2;
        else if (pos >= size) {
            // The whole file is here: bytes that can hold no term whichever way they are read
            // need no decision on their encoding.
            if (!Engine.TextMayMatch(head, false) && !Engine.TextMayMatch(head, true)) return r;
            enc = IsValidUtf8(head) ? enUtf8 : enWindows1252;
        } else {
            // Whether the file is UTF-8 depends on all of it: one look through first.
            bool utf8 = false;
            if (!SeekTo(f, 0)) {
                r.Status = esUnreadable;
                return r;
            }
            if ((r.Status = StreamIsUtf8(f, size, PieceBytes, buf, Budget, utf8)) != esOk) return r;
            enc = utf8 ? enUtf8 : enWindows1252;
            if (!SeekTo(f, 0)) {
                r.Status = esUnreadable;
                return r;
            }
            pos = buf.Refill(f, 0, pieceAt(0));
        }

        const size_t overlap = std::max(Engine.LongestTermLength(), PieceBytes / 64);
        const bool firstHitIsFinal = !Engine.HasIgnoreTerms();
        std::u16string window;
        size_t carry = 0;
        bool found = false;
        for (bool first = true;; first = false) {
            if (!first) {
                if ((r.Status = Budget.Check()) != esOk) break;
                const size_t got = buf.Refill(f, carry, pieceAt(pos));
                pos = got == 0 ? size : pos + got;
            }
            const bool last = pos >= size;
            const std::string_view all = buf.Bytes().substr(first ? mark : 0);
            size_t keep = 0;
            if (!last)
                keep = enc == enUtf8 ? IncompleteUtf8Tail(all) : enc == enWindows1252 ? 0 : all.size() % 2;
            const std::string_view bytes = all.substr(0, all.size() - keep);
            // A file read whole is decoded only when its bytes may hold a term.
            if (first && last && (enc == enUtf8 || enc == enWindows1252) &&
                !Engine.TextMayMatch(bytes, enc == enUtf8))
                break;
            switch (enc) {
            case enUtf8:
                AppendUtf8(bytes, window);
                break;
            case enUtf16LE:
                AppendUtf16(bytes, false, window);
                break;
            case enUtf16BE:
                AppendUtf16(bytes, true, window);
                break;
            case enWindows1252:
                AppendWindows1252(bytes, window);
                break;
            }
            carry = keep;

            const TMatchKind kind = Engine.QueryText(window);
            if (kind == Match_Ignore) return r; // decided, whatever follows
            if (kind == Match_Search) {
                found = true;
                if (firstHitIsFinal) break;
            }
            if (last) break;
            // Keep the end for the next piece, from the start of a word when one is near.
            if (window.size() > overlap) {
                size_t start = window.size() - overlap;
                const size_t limit = start > overlap ? start - overlap : 0;
                while (start > limit && !IsBlank(window[start - 1]))
                    --start;
                window.erase(0, start);
            }
        }
        r.Match = found;
        return r;
    } catch (...) {
        r.Match = false;
        r.Status = esUnreadable;
        return r;
    }
}

} // namespace kw
