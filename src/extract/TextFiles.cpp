// Plain text files, whole or in pieces.
#include "extract/TextFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "core/CaseFolding.h"
#include "extract/ByteSource.h"
#include "extract/TextDecode.h"
#include "matching/HitLocator.h"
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

// A file read front to back in large pieces: unbuffered, since a stream buffer would only copy
// the pieces once more, and it seeks only when asked for another place than where it stands.
class TSequentialFile final : public TByteSource {
public:
    explicit TSequentialFile(const std::u16string& Path) {
        if (Path.empty()) return;
#if defined(_WIN32)
        FFile.reset(_wfopen(fs::path(Path).c_str(), L"rb"));
#else
        FFile.reset(std::fopen(fs::path(Path).c_str(), "rb"));
#endif
        if (!FFile) return;
#if !defined(_WIN32)
        // A folder opens here as a file of absurd size; on Windows it does not open at all.
        struct stat st;
        if (fstat(fileno(FFile.get()), &st) != 0 || S_ISDIR(st.st_mode)) return;
#endif
        std::setvbuf(FFile.get(), nullptr, _IONBF, 0);
#if defined(_WIN32)
        const long long end = _fseeki64(FFile.get(), 0, SEEK_END) == 0 ? _ftelli64(FFile.get()) : -1;
#else
        const off_t end = fseeko(FFile.get(), 0, SEEK_END) == 0 ? ftello(FFile.get()) : -1;
#endif
        FPos = ~std::uint64_t{0}; // the next read seeks
        if (end >= 0) FSize = static_cast<std::uint64_t>(end), FOk = true;
    }
    bool Ok() const {
        return FOk;
    }
    // The size the file had when it was opened.
    std::uint64_t Size() const override {
        return FSize;
    }

    size_t ReadAt(std::uint64_t Offset, void* Buf, size_t Count) override {
        if (!FOk || Offset >= FSize) return 0;
        Count = static_cast<size_t>(std::min<std::uint64_t>(Count, FSize - Offset));
        if (Offset != FPos && !SeekTo(Offset)) return 0;
        size_t got = 0;
        while (got < Count) {
            const size_t n = std::fread(static_cast<char*>(Buf) + got, 1, Count - got, FFile.get());
            if (n == 0) break;
            got += n;
        }
        FPos = got == Count ? Offset + got : ~std::uint64_t{0};
        return got;
    }

private:
    bool SeekTo(std::uint64_t Offset) {
        FPos = Offset;
#if defined(_WIN32)
        return _fseeki64(FFile.get(), static_cast<long long>(Offset), SEEK_SET) == 0;
#else
        return fseeko(FFile.get(), static_cast<off_t>(Offset), SEEK_SET) == 0;
#endif
    }

    std::unique_ptr<std::FILE, TFileCloser> FFile;
    bool FOk = false;
    std::uint64_t FSize = 0, FPos = 0;
};

// The bytes of one piece after the few carried over from the piece before. One block per file,
// never zero-filled: reading fills it.
class TPieceBuffer {
public:
    explicit TPieceBuffer(size_t Capacity)
        : FData(std::make_unique_for_overwrite<char[]>(Capacity)), FCapacity(Capacity) {}

    // Moves the last Keep bytes to the front and reads up to Count bytes from Offset after them;
    // the number read (short only at the end of the source or on an error).
    size_t Refill(TByteSource& Source, std::uint64_t Offset, size_t Keep, size_t Count) {
        Keep = std::min(Keep, FSize);
        Count = std::min(Count, FCapacity - Keep);
        if (Keep) std::memmove(FData.get(), FData.get() + FSize - Keep, Keep);
        const size_t got = Count ? Source.ReadAt(Offset, FData.get() + Keep, Count) : 0;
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
TExtractStatus StreamIsUtf8(TByteSource& Source, std::uint64_t Size, size_t PieceBytes, TPieceBuffer& Buf,
                            const TExtractBudget& Budget, bool& Utf8) {
    Utf8 = true;
    std::uint64_t pos = 0;
    size_t carry = 0;
    while (pos < Size) {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return st;
        const size_t got = Buf.Refill(Source, pos, carry,
                                      static_cast<size_t>(std::min<std::uint64_t>(PieceBytes, Size - pos)));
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
        TSequentialFile f(Path);
        if (!f.Ok() || f.Size() == 0) return {};
        TPieceBuffer buf(static_cast<size_t>(f.Size()));
        buf.Refill(f, 0, 0, static_cast<size_t>(f.Size()));
        return DecodeTextBytes(buf.Bytes(), false);
    } catch (...) {
        return {};
    }
}

TTextFileMatch SearchTextFile(const std::u16string& Path, TSearchEngine& Engine, const TExtractBudget& Budget,
                              std::size_t PieceBytes, TContentHit* Hit) {
    TTextFileMatch r;
    try {
        if ((r.Status = Budget.Check()) != esOk) return r;
        TSequentialFile file(Path);
        if (!file.Ok()) {
            r.Status = esUnreadable;
            return r;
        }
        return SearchText(file, Engine, Budget, PieceBytes, Hit);
    } catch (...) {
        r.Status = esUnreadable;
        return r;
    }
}

TTextFileMatch SearchText(TByteSource& Source, TSearchEngine& Engine, const TExtractBudget& Budget,
                          std::size_t PieceBytes, TContentHit* Hit) {
    TTextFileMatch r;
    try {
        if ((r.Status = Budget.Check()) != esOk) return r;
        PieceBytes = std::max<std::size_t>(PieceBytes, 16);
        // A file that grows while it is read is searched up to the size it had at the start.
        const std::uint64_t size = Source.Size();
        if (size == 0) return r;
        auto pieceAt = [&](std::uint64_t at) {
            return static_cast<size_t>(std::min<std::uint64_t>(size - at, PieceBytes));
        };

        TPieceBuffer buf(PieceCapacity(size, PieceBytes));
        std::uint64_t pos = buf.Refill(Source, 0, 0, pieceAt(0));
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
            if ((r.Status = StreamIsUtf8(Source, size, PieceBytes, buf, Budget, utf8)) != esOk) return r;
            enc = utf8 ? enUtf8 : enWindows1252;
            pos = buf.Refill(Source, 0, 0, pieceAt(0));
        }

        const size_t overlap = std::max(Engine.LongestTermLength(), PieceBytes / 64);
        const bool firstHitIsFinal = !Engine.HasIgnoreTerms();
        std::u16string window;
        size_t carry = 0;
        bool found = false;
        // Line breaks in the text let go so far, and the last character let go.
        size_t linesBefore = 0;
        char16_t before = 0;
        for (bool first = true;; first = false) {
            if (!first) {
                if ((r.Status = Budget.Check()) != esOk) break;
                const size_t got = buf.Refill(Source, pos, carry, pieceAt(pos));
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
            if (kind == Match_Ignore) {
                if (Hit) *Hit = {};
                return r; // decided, whatever follows
            }
            if (kind == Match_Search) {
                if (!found && Hit) {
                    size_t at = 0;
                    *Hit = {};
                    if (Engine.LocateHit(window, *Hit, at)) {
                        Hit->Place = hpLine;
                        Hit->Number = static_cast<std::uint32_t>(
                            linesBefore + CountLineBreaks(std::u16string_view(window).substr(0, at), before) +
                            1);
                    }
                }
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
                if (Hit && !found && start > 0) {
                    linesBefore += CountLineBreaks(std::u16string_view(window).substr(0, start), before);
                    before = window[start - 1];
                }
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
