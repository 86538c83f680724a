// Rich Text Format as text. One pass over the bytes with an explicit stack of group states: no
// recursion, so a file of ten thousand open braces costs a bounded stack and ends as damaged.
#include "extract/RtfText.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "extract/CodePages.h"
#include "extract/ConvertTools.h"

namespace kw {

namespace {

// Deeper than any document a word processor writes; what nests deeper is skipped as damage.
constexpr size_t MaxDepth = 256;
// Fonts remembered from the font table; more than any real document defines.
constexpr size_t MaxFonts = 4096;
// Control words and characters between two budget polls.
constexpr unsigned PollEvery = 4096;

enum TRtfDestination : std::uint8_t {
    rdText,      // text that is kept
    rdSkipped,   // a table, picture, object data, field instruction or ignorable destination
    rdFontTable, // skipped too, but its font numbers and character sets are remembered
};

struct TGroupState {
    TRtfDestination Dest = rdText;
    std::uint8_t Uc = 1;     // fallback characters after each \uN
    int CodePage = 1252;     // of the current font
    bool BreakAtEnd = false; // a footnote or header: its text stands apart from the text around it
};

// Destinations whose content is never text a reader sees. The ones marked ignorable with "\*"
// need no entry here.
constexpr std::string_view SkippedDestinations[] = {"aftnsep",
                                                    "aftnsepc",
                                                    "colortbl",
                                                    "datafield",
                                                    "filetbl",
                                                    "ftncn",
                                                    "ftnsep",
                                                    "ftnsepc",
                                                    "info",
                                                    "listtable",
                                                    "listoverridetable",
                                                    "listtext",
                                                    "nonshppict",
                                                    "objclass",
                                                    "objdata",
                                                    "objname",
                                                    "pict",
                                                    "pntext",
                                                    "pntxta",
                                                    "pntxtb",
                                                    "revtbl",
                                                    "rsidtbl",
                                                    "sp",
                                                    "stylesheet",
                                                    "fldinst",
                                                    "xe",
                                                    "tc",
                                                    "template",
                                                    "userprops",
                                                    "docvar",
                                                    "bkmkstart",
                                                    "bkmkend",
                                                    "keycode",
                                                    "txe",
                                                    "private"};

// Destinations whose text is kept but must not run into the text around them.
constexpr std::string_view SeparateDestinations[] = {"footnote", "header",    "headerl", "headerr",
                                                     "headerf",  "footer",    "footerl", "footerr",
                                                     "footerf",  "annotation"};

// Code page of a font character set.
int CharsetCodePage(int Charset, int DocumentCodePage) {
    switch (Charset) {
    case 0:
    case 2: // Symbol: its bytes are drawn as symbols; 1252 keeps the letters some fonts put there
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return DocumentCodePage;
    }
}

bool IsLetter(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}
int HexValue(std::uint8_t c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <size_t N> bool InList(std::string_view Word, const std::string_view (&List)[N]) {
    return std::find(std::begin(List), std::end(List), Word) != std::end(List);
}

class TRtfReader {
public:
    TRtfReader(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget)
        : FIn(Bytes), FBudget(Budget) {}

    TExtractText Read();

private:
    void OpenGroup();
    void CloseGroup();
    void ControlWord(std::string_view Word, bool HasParam, std::int64_t Param);
    void ControlSymbol(std::uint8_t c);
    void TextByte(std::uint8_t b);
    void Emit(char16_t c);
    // Characters after \uN that stand in for it in older readers; each token counts as one.
    bool SkipFallback() {
        if (FFallback == 0) return false;
        --FFallback;
        return true;
    }
    int FontCodePage(std::int64_t Font) const;

    std::span<const std::uint8_t> FIn;
    size_t FPos = 0;
    const TExtractBudget& FBudget;
    std::vector<TGroupState> FStack;
    TGroupState FState;
    size_t FDepth = 0; // open groups, FStack.size() of them with a saved state
    bool FDamaged = false;
    bool FRootClosed = false;
    bool FGroupStart = false; // the next control word is the first in its group
    unsigned FFallback = 0;
    int FDocumentCodePage = 1252;
    std::int64_t FDefaultFont = -1;
    std::int64_t FDefiningFont = -1;
    std::vector<std::pair<std::int64_t, int>> FFonts; // font number, code page
    std::u16string FText;
};

int TRtfReader::FontCodePage(std::int64_t Font) const {
    for (const auto& [number, page] : FFonts)
        if (number == Font) return page;
    return FDocumentCodePage;
}

void TRtfReader::Emit(char16_t c) {
    if (FState.Dest == rdText) FText += c;
}

void TRtfReader::OpenGroup() {
    FFallback = 0;
    FGroupStart = true;
    if (FStack.size() >= MaxDepth) {
        // Skip the whole group, counting braces only; a backslash escapes the next byte.
        FDamaged = true;
        size_t depth = 1;
        while (FPos < FIn.size() && depth > 0) {
            const std::uint8_t c = FIn[FPos++];
            if (c == '\\')
                ++FPos;
            else if (c == '{')
                ++depth;
            else if (c == '}')
                --depth;
        }
        FPos = std::min(FPos, FIn.size());
        FGroupStart = false;
        return;
    }
    FStack.push_back(FState);
    FState.BreakAtEnd = false;
}

void TRtfReader::CloseGroup() {
    FFallback = 0;
    FGroupStart = false;
    if (FStack.empty()) {
        FRootClosed = true;
        return;
    }
    const bool breakAtEnd = FState.BreakAtEnd;
    FState = FStack.back();
    FStack.pop_back();
    if (breakAtEnd) Emit(u'\n');
    if (FStack.empty()) FRootClosed = true;
}

void TRtfReader::ControlSymbol(std::uint8_t c) {
    const bool first = FGroupStart;
    FGroupStart = false;
    if (c == '*') {
        if (first && FState.Dest == rdText) FState.Dest = rdSkipped;
        return;
    }
    if (SkipFallback()) return;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        Emit(c);
        break;
    case '~':
        Emit(u' ');
        break;
    case '_':
        Emit(u'-');
        break;
    case '\r':
    case '\n':
        Emit(u'\n');
        break;
    case '\t':
        Emit(u'\t');
        break;
    default: // \- (optional hyphen), \| \: and the other formula and index symbols
        break;
    }
}

void TRtfReader::ControlWord(std::string_view Word, bool HasParam, std::int64_t Param) {
    const bool first = FGroupStart;
    FGroupStart = false;
    if (Word == "bin") {
        // Raw binary data of the given length, whatever it holds.
        const size_t n = HasParam && Param > 0 ? static_cast<size_t>(Param) : 0;
        FPos += std::min(n, FIn.size() - FPos);
        return;
    }
    if (Word == "u" && HasParam) {
        if (SkipFallback()) return;
        // Written as a signed 16-bit number: characters above 7FFF hex come negative. A number
        // outside 16 bits names no character; its fallback is still dropped.
        if (Param >= -32768 && Param <= 65535) Emit(static_cast<char16_t>(Param < 0 ? Param + 65536 : Param));
        FFallback = FState.Uc;
        return;
    }
    if (SkipFallback()) return;
    if (Word == "fonttbl") {
        FState.Dest = rdFontTable;
        return;
    }
    if (FState.Dest == rdFontTable) {
        if (Word == "f" && HasParam) {
            FDefiningFont = Param;
            if (FFonts.size() < MaxFonts) FFonts.emplace_back(Param, FDocumentCodePage);
        } else if ((Word == "fcharset" || Word == "cpg") && HasParam && !FFonts.empty() &&
                   FFonts.back().first == FDefiningFont) {
            FFonts.back().second = Word == "cpg"
                                       ? static_cast<int>(Param)
                                       : CharsetCodePage(static_cast<int>(Param), FDocumentCodePage);
        }
        return;
    }
    if (InList(Word, SkippedDestinations)) {
        FState.Dest = rdSkipped;
        return;
    }
    if (first && InList(Word, SeparateDestinations)) {
        if (FState.Dest == rdText) {
            Emit(u'\n');
            FState.BreakAtEnd = true;
        }
        return;
    }
    if (Word == "par" || Word == "line" || Word == "sect" || Word == "page" || Word == "row") {
        Emit(u'\n');
    } else if (Word == "tab" || Word == "cell" || Word == "nestcell") {
        Emit(u'\t');
    } else if (Word == "uc" && HasParam) {
        FState.Uc = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Param, 0, 16));
    } else if (Word == "f" && HasParam) {
        FState.CodePage = FontCodePage(Param);
    } else if (Word == "plain") {
        FState.CodePage = FontCodePage(FDefaultFont);
    } else if (Word == "deff" && HasParam) {
        FDefaultFont = Param;
    } else if (Word == "ansicpg" && HasParam) {
        FDocumentCodePage = static_cast<int>(Param);
        FState.CodePage = FDocumentCodePage;
    } else if (Word == "mac" || Word == "pc" || Word == "pca") {
        FDocumentCodePage = Word == "mac" ? 10000 : Word == "pc" ? 437 : 850;
        FState.CodePage = FDocumentCodePage;
    } else if (Word == "emdash") {
        Emit(u'\u2014');
    } else if (Word == "endash") {
        Emit(u'\u2013');
    } else if (Word == "lquote") {
        Emit(u'\u2018');
    } else if (Word == "rquote") {
        Emit(u'\u2019');
    } else if (Word == "ldblquote") {
        Emit(u'\u201C');
    } else if (Word == "rdblquote") {
        Emit(u'\u201D');
    } else if (Word == "bullet") {
        Emit(u'\u2022');
    } else if (Word == "emspace" || Word == "enspace" || Word == "qmspace") {
        Emit(u' ');
    }
}

void TRtfReader::TextByte(std::uint8_t b) {
    if (SkipFallback()) return;
    if (b < 0x80) {
        Emit(b);
        return;
    }
    // Double-byte code pages (932, 936, 949, 950) have no table here; their bytes are read as
    // Windows-1252, which keeps any Latin text they hold.
    const char16_t* high = CodePageHighHalf(FState.CodePage);
    if (!high) high = CodePageHighHalf(1252);
    Emit(high[b - 0x80]);
}

TExtractText TRtfReader::Read() {
    TExtractText r;
    size_t start = 0;
    while (start < FIn.size() &&
           (FIn[start] == ' ' || FIn[start] == '\r' || FIn[start] == '\n' || FIn[start] == '\t'))
        ++start;
    const std::string_view magic = "{\\rtf";
    if (FIn.size() - start < magic.size() ||
        !std::equal(magic.begin(), magic.end(), FIn.begin() + static_cast<std::ptrdiff_t>(start))) {
        r.Status = esNotThisFormat;
        return r;
    }
    FPos = start;
    for (unsigned step = 1; FPos < FIn.size() && !FRootClosed; ++step) {
        if (step % PollEvery == 0) {
            if (const TExtractStatus st = FBudget.Check(); st != esOk) {
                r.Status = st;
                break;
            }
        }
        const std::uint8_t c = FIn[FPos++];
        if (c == '{') {
            OpenGroup();
        } else if (c == '}') {
            CloseGroup();
        } else if (c == '\r' || c == '\n') {
            // Line ends in the file are layout of the file, not of the text.
        } else if (c != '\\') {
            FGroupStart = false;
            TextByte(c);
        } else if (FPos >= FIn.size()) {
            break;
        } else if (FIn[FPos] == '\'') {
            FGroupStart = false;
            const int hi = FPos + 1 < FIn.size() ? HexValue(FIn[FPos + 1]) : -1;
            const int lo = FPos + 2 < FIn.size() ? HexValue(FIn[FPos + 2]) : -1;
            if (hi < 0 || lo < 0) {
                ++FPos;
                continue;
            }
            FPos += 3;
            TextByte(static_cast<std::uint8_t>(hi * 16 + lo));
        } else if (!IsLetter(FIn[FPos])) {
            ControlSymbol(FIn[FPos++]);
        } else {
            // A control word: up to 32 letters, an optional signed number, and one blank that
            // belongs to it. Longer runs of letters or digits are read but not kept.
            const size_t wordStart = FPos;
            while (FPos < FIn.size() && IsLetter(FIn[FPos]))
                ++FPos;
            const size_t wordLen = std::min<size_t>(FPos - wordStart, 32);
            const std::string_view word(reinterpret_cast<const char*>(FIn.data() + wordStart), wordLen);
            bool negative = false, hasParam = false;
            std::int64_t param = 0;
            if (FPos < FIn.size() && FIn[FPos] == '-' && FPos + 1 < FIn.size() && IsDigit(FIn[FPos + 1])) {
                negative = true;
                ++FPos;
            }
            for (int digits = 0; FPos < FIn.size() && IsDigit(FIn[FPos]); ++FPos, ++digits) {
                hasParam = true;
                if (digits < 10) param = param * 10 + (FIn[FPos] - '0');
            }
            if (negative) param = -param;
            if (FPos < FIn.size() && FIn[FPos] == ' ') ++FPos;
            ControlWord(word, hasParam, param);
        }
    }
    if (r.Status == esOk && (FDamaged || !FRootClosed)) r.Status = esDamaged;
    if (r.Status == esStopped) return r;
    r.Text = std::move(FText);
    return r;
}

} // namespace

TExtractText RtfTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget) {
    try {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        return TRtfReader(Bytes, Budget).Read();
    } catch (...) {
        return {{}, esUnreadable};
    }
}

TExtractText RtfText(const std::u16string& Path, const TExtractBudget& Budget) {
    try {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        std::vector<std::uint8_t> bytes;
        if (!TConvertTools::ReadFileBytes(Path, Budget.MaxSizeDoc(), bytes)) return {{}, esUnreadable};
        return RtfTextFromBytes(bytes, Budget);
    } catch (...) {
        return {{}, esUnreadable};
    }
}

} // namespace kw
