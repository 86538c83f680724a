// Plain text files, whole or in pieces.
#include "extract/TextFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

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

std::u16string DecodeUtf16Bytes(std::string_view Bytes, bool BigEndian) {
    std::u16string r(Bytes.size() / 2, u'\0');
    for (size_t i = 0; i < r.size(); ++i) {
        const auto a = static_cast<unsigned char>(Bytes[2 * i]),
                   b = static_cast<unsigned char>(Bytes[2 * i + 1]);
        r[i] = static_cast<char16_t>(BigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return r;
}

// Reads at most Count bytes at the current position into Buf; the number read.
size_t ReadPiece(std::ifstream& F, std::string& Buf, std::uint64_t Count) {
    Buf.resize(static_cast<size_t>(Count));
    F.read(Buf.data(), static_cast<std::streamsize>(Count));
    Buf.resize(static_cast<size_t>(std::max<std::streamsize>(F.gcount(), 0)));
    return Buf.size();
}

// Whether the first Size bytes of F are valid UTF-8 as a whole, read piece by piece. A sequence
// cut off by the end makes the file not UTF-8, as it does when the file is read whole.
TExtractStatus StreamIsUtf8(std::ifstream& F, std::uint64_t Size, size_t PieceBytes,
                            const TExtractBudget& Budget, bool& Utf8) {
    Utf8 = true;
    std::string buf, carry;
    std::uint64_t pos = 0;
    while (pos < Size) {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return st;
        const size_t got = ReadPiece(F, buf, std::min<std::uint64_t>(PieceBytes, Size - pos));
        if (got == 0) break;
        pos += got;
        buf.insert(0, carry);
        const size_t tail = IncompleteUtf8Tail(buf);
        if (!IsValidUtf8(std::string_view(buf).substr(0, buf.size() - tail))) {
            Utf8 = false;
            return esOk;
        }
        carry.assign(buf, buf.size() - tail, tail);
    }
    Utf8 = carry.empty();
    return esOk;
}

} // namespace

std::u16string ReadTextFile(const std::u16string& Path) {
    try {
        if (Path.empty()) return {};
        std::ifstream f(fs::path(Path), std::ios::binary);
        if (!f) return {};
        f.seekg(0, std::ios::end);
        const std::streamoff size = f.tellg();
        if (size <= 0) return {};
        f.seekg(0);
        std::string bytes(static_cast<size_t>(size), '\0');
        f.read(bytes.data(), size);
        bytes.resize(static_cast<size_t>(f.gcount()));
        return DecodeTextBytes(bytes, false);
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
        std::ifstream f(fs::path(Path), std::ios::binary);
        if (Path.empty() || !f) {
            r.Status = esUnreadable;
            return r;
        }
        f.seekg(0, std::ios::end);
        const std::streamoff end = f.tellg();
        if (end < 0) {
            r.Status = esUnreadable;
            return r;
        }
        // A file that grows while it is read is searched up to the size it had at the start.
        const auto size = static_cast<std::uint64_t>(end);
        if (size == 0) return r;
        f.seekg(0);

        std::string buf;
        std::uint64_t pos = ReadPiece(f, buf, std::min<std::uint64_t>(size, PieceBytes));
        TEncoding enc = enWindows1252;
        size_t mark = 0;
        if (buf.starts_with("\xEF\xBB\xBF"))
            enc = enUtf8, mark = 3;
        else if (buf.starts_with("\xFF\xFE"))
            enc = enUtf16LE, mark = 2;
        else if (buf.starts_with("\xFE\xFF"))
            enc = enUtf16BE, mark = 2;
        else if (pos >= size)
            enc = IsValidUtf8(buf) ? enUtf8 : enWindows1252;
        else {
            // Whether the file is UTF-8 depends on all of it: one look through first.
            bool utf8 = false;
            f.seekg(0);
            if ((r.Status = StreamIsUtf8(f, size, PieceBytes, Budget, utf8)) != esOk) return r;
            enc = utf8 ? enUtf8 : enWindows1252;
            f.clear();
            f.seekg(0);
            pos = ReadPiece(f, buf, std::min<std::uint64_t>(size, PieceBytes));
        }
        buf.erase(0, mark);

        const size_t overlap = std::max(Engine.LongestTermLength(), PieceBytes / 64);
        const bool firstHitIsFinal = !Engine.HasIgnoreTerms();
        std::u16string window;
        std::string carry;
        bool found = false;
        for (bool first = true;; first = false) {
            if (!first) {
                if ((r.Status = Budget.Check()) != esOk) break;
                const size_t got = ReadPiece(f, buf, std::min<std::uint64_t>(size - pos, PieceBytes));
                pos = got == 0 ? size : pos + got;
            }
            const bool last = pos >= size;
            buf.insert(0, carry);
            size_t keep = 0;
            if (!last)
                keep = enc == enUtf8 ? IncompleteUtf8Tail(buf) : enc == enWindows1252 ? 0 : buf.size() % 2;
            const std::string_view bytes = std::string_view(buf).substr(0, buf.size() - keep);
            switch (enc) {
            case enUtf8:
                window += Utf8ToUtf16(bytes);
                break;
            case enUtf16LE:
                window += DecodeUtf16Bytes(bytes, false);
                break;
            case enUtf16BE:
                window += DecodeUtf16Bytes(bytes, true);
                break;
            case enWindows1252:
                window += DecodeWindows1252(bytes);
                break;
            }
            carry.assign(buf, buf.size() - keep, keep);

            const TMatchKind kind = Engine.Query(window);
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
