// PDF text extraction. The file is scanned for "n g obj" headers rather than trusting the
// cross-reference table, so damaged and incrementally updated files still give their text; each
// stream decodes on its own, so one corrupt stream costs only its own text.
#include "extract/Parser.h"

#include "core/CaseFolding.h"
#include "core/SearchTypes.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kw {

namespace {

// ---- objects ------------------------------------------------------------------------------------

struct TPdfObj;
using TPdfArray = std::vector<TPdfObj>;
using TPdfDict = std::vector<std::pair<std::string, TPdfObj>>;

// Each parsed value has one of these kinds. A bare word other than true, false and null reads as
// pkOp, so content-stream operators and keywords such as endobj share that kind. The word null,
// the end of the data and a stray delimiter all give pkNull.
enum TPdfKind : std::uint8_t { pkNull, pkBool, pkNum, pkStr, pkName, pkArray, pkDict, pkRef, pkOp };

// Only the fields that the kind uses are set. Num holds numbers and booleans (1 or 0). Ref holds
// the object number of a reference, with the generation dropped. Str holds the bytes of strings,
// names and operators. Arrays and dictionaries sit behind shared_ptr, so copying a TPdfObj copies
// the pointers and the copies share one container.
struct TPdfObj {
    TPdfKind Kind = pkNull;
    double Num = 0;
    std::uint32_t Ref = 0;
    std::string Str; // string bytes, name or operator
    std::shared_ptr<TPdfArray> Arr;
    std::shared_ptr<TPdfDict> Dict;

    bool Is(TPdfKind k) const { return Kind == k; }
    bool IsName(std::string_view n) const { return Kind == pkName && Str == n; }
    // Scans the entries in file order, so with a duplicated key the first one wins. It returns
    // nullptr for anything that is not a dictionary, so callers can look up keys without checking
    // the kind first.
    const TPdfObj* Get(std::string_view key) const {
        if (Kind != pkDict) return nullptr;
        for (const auto& [k, v] : *Dict)
            if (k == key) return &v;
        return nullptr;
    }
};

// Lookups that find nothing return a reference to this shared null value, so they never hand back
// a null or dangling reference.
const TPdfObj NullObj;

// One indirect object found in the file. StreamOff and StreamLen locate its raw stream bytes.
// StreamData reads those bytes from Source when it is set and from the whole file otherwise.
struct TObjRec {
    TPdfObj Value;
    std::size_t StreamOff = 0, StreamLen = 0;
    bool HasStream = false;
    const std::string* Source = nullptr; // owner of the stream bytes for objects in object streams
};

// The PDF white-space set: NUL, tab, LF, form feed, CR and space.
bool IsWhite(std::uint8_t c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
// '%' counts as a delimiter so that a comment ends the token before it.
bool IsDelim(std::uint8_t c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}
bool IsRegular(std::uint8_t c) {
    return !IsWhite(c) && !IsDelim(c);
}
// Gives the value of one hexadecimal digit, or -1 so that callers can skip non-digits.
int Hex(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Tokenizer and object reader over one span of bytes; every step consumes at least one byte.
class TLexer {
public:
    // D is a view, so the bytes must outlive the lexer. The start position lets ScanObjects begin
    // reading right after an "obj" keyword inside the whole file.
    explicit TLexer(std::string_view d, std::size_t pos = 0) : D(d), P(pos) {}
    std::string_view D;
    std::size_t P;

    bool Eof() const { return P >= D.size(); }
    // A comment runs up to the next CR or LF, which the next pass of the loop then skips as white
    // space.
    void SkipWs() {
        while (P < D.size()) {
            auto c = static_cast<std::uint8_t>(D[P]);
            if (IsWhite(c))
                ++P;
            else if (c == '%') {
                while (P < D.size() && D[P] != '\n' && D[P] != '\r')
                    ++P;
            } else
                break;
        }
    }
    // On a short tail the view is shorter than s, and the comparison fails instead of reading past
    // the end.
    bool StartsWith(std::string_view s) const { return D.substr(P, s.size()) == s; }

    // Reads one value at P. Past nesting depth 48 it drops one byte and returns null, so deeply
    // nested arrays or dictionaries end without growing the call stack further.
    TPdfObj Read(int depth = 0) {
        SkipWs();
        TPdfObj o;
        if (Eof()) return o;
        auto c = static_cast<std::uint8_t>(D[P]);
        if (depth > 48) {
            ++P;
            return o;
        }
        // A name's #xx escapes become single bytes, so "/A#20B" reads as the name "A B".
        if (c == '/') {
            ++P;
            o.Kind = pkName;
            while (P < D.size() && IsRegular(static_cast<std::uint8_t>(D[P]))) {
                if (D[P] == '#' && P + 2 < D.size() && Hex(D[P + 1]) >= 0 && Hex(D[P + 2]) >= 0) {
                    o.Str += static_cast<char>(Hex(D[P + 1]) * 16 + Hex(D[P + 2]));
                    P += 3;
                } else
                    o.Str += D[P++];
            }
            return o;
        }
        // The opening parenthesis is consumed here, and ReadLiteral starts with a nesting level of
        // one.
        if (c == '(') {
            ++P;
            o.Kind = pkStr;
            ReadLiteral(o.Str);
            return o;
        }
        if (c == '<') {
            if (P + 1 < D.size() && D[P + 1] == '<') {
                // A dictionary expects a key to be a name. Any other value read where a key should
                // be is dropped, and if the read consumed nothing, one byte is skipped so that the
                // loop keeps moving.
                P += 2;
                o.Kind = pkDict;
                o.Dict = std::make_shared<TPdfDict>();
                for (;;) {
                    SkipWs();
                    if (Eof()) break;
                    if (StartsWith(">>")) {
                        P += 2;
                        break;
                    }
                    std::size_t before = P;
                    TPdfObj k = Read(depth + 1);
                    if (k.Kind != pkName) {
                        if (P == before) ++P;
                        continue;
                    }
                    TPdfObj v = Read(depth + 1);
                    o.Dict->emplace_back(std::move(k.Str), std::move(v));
                }
                return o;
            }
            ++P;
            o.Kind = pkStr;
            // White space inside hexadecimal strings is allowed and skipped.
            int hi = -1;
            while (P < D.size() && D[P] != '>') {
                int h = Hex(static_cast<std::uint8_t>(D[P++]));
                if (h < 0) continue;
                if (hi < 0)
                    hi = h;
                else {
                    o.Str += static_cast<char>(hi * 16 + h);
                    hi = -1;
                }
            }
            // An odd final digit counts as a high nibble, so "<414>" gives the bytes 0x41 and
            // 0x40.
            if (hi >= 0) o.Str += static_cast<char>(hi * 16);
            if (P < D.size()) ++P;
            return o;
        }
        // Every pass consumes at least one byte, and an array stops collecting after a million
        // elements, which bounds the memory one array can take.
        if (c == '[') {
            ++P;
            o.Kind = pkArray;
            o.Arr = std::make_shared<TPdfArray>();
            for (;;) {
                SkipWs();
                if (Eof()) break;
                if (D[P] == ']') {
                    ++P;
                    break;
                }
                std::size_t before = P;
                TPdfObj v = Read(depth + 1);
                if (P == before) ++P;
                o.Arr->push_back(std::move(v));
                if (o.Arr->size() > 1000000) break;
            }
            return o;
        }
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            o.Kind = pkNum;
            std::size_t start = P;
            o.Num = ReadNumber();
            // "n g R" is a reference; only plain integers can start one.
            if (D.substr(start, P - start).find_first_of(".-+") == std::string_view::npos) {
                std::size_t save = P;
                SkipWs();
                std::size_t g = P;
                while (P < D.size() && D[P] >= '0' && D[P] <= '9')
                    ++P;
                // The generation must be digits followed by white space, then an R that is not
                // part of a longer word. For example, "12 0 R" becomes a reference to object 12.
                // With "12 0 RG", P is restored and only the number 12 is returned, so 0 and RG
                // are read next.
                if (P > g && P < D.size() && IsWhite(static_cast<std::uint8_t>(D[P]))) {
                    SkipWs();
                    if (P < D.size() && D[P] == 'R' &&
                        (P + 1 >= D.size() || !IsRegular(static_cast<std::uint8_t>(D[P + 1])))) {
                        ++P;
                        o.Kind = pkRef;
                        // An object number outside the 32-bit range becomes 0.
                        o.Ref = o.Num >= 0 && o.Num < 4294967295.0 ? static_cast<std::uint32_t>(o.Num) : 0;
                        return o;
                    }
                }
                P = save;
            }
            return o;
        }
        // A run of regular characters becomes a boolean, stays null for "null", or otherwise
        // becomes an operator holding the word.
        if (IsRegular(c)) {
            std::size_t start = P;
            while (P < D.size() && IsRegular(static_cast<std::uint8_t>(D[P])))
                ++P;
            std::string_view w = D.substr(start, P - start);
            if (w == "true" || w == "false") {
                o.Kind = pkBool;
                o.Num = w == "true";
            } else if (w != "null") {
                o.Kind = pkOp;
                o.Str = w;
            }
            return o;
        }
        ++P; // a stray delimiter
        return o;
    }

private:
    // Accepts any run of leading signs, and an odd count of '-' makes the value negative. Digits
    // after the point add decreasing powers of ten, and a second '.' ends the number. For example,
    // "-3.25" builds 3, then 3.2, then 3.25, and the result is negated. A value that overflows to
    // infinity becomes 0.
    double ReadNumber() {
        bool neg = false;
        while (P < D.size() && (D[P] == '-' || D[P] == '+')) {
            neg = D[P] == '-' ? !neg : neg;
            ++P;
        }
        double v = 0, scale = 0;
        while (P < D.size()) {
            char ch = D[P];
            if (ch >= '0' && ch <= '9') {
                if (scale == 0)
                    v = v * 10 + (ch - '0');
                else {
                    v += (ch - '0') * scale;
                    scale /= 10;
                }
            } else if (ch == '.' && scale == 0)
                scale = 0.1;
            else
                break;
            ++P;
        }
        if (!std::isfinite(v)) v = 0;
        return neg ? -v : v;
    }

    // Nest tracks balanced parentheses, so "(a(b)c)" gives "a(b)c". A string that never closes
    // runs to the end of the data.
    void ReadLiteral(std::string& out) {
        int nest = 1;
        while (P < D.size()) {
            char ch = D[P++];
            if (ch == '(')
                ++nest;
            else if (ch == ')') {
                if (--nest == 0) return;
            } else if (ch == '\\') {
                if (P >= D.size()) return;
                char e = D[P++];
                switch (e) {
                case 'n':
                    out += '\n';
                    continue;
                case 'r':
                    out += '\r';
                    continue;
                case 't':
                    out += '\t';
                    continue;
                case 'b':
                    out += '\b';
                    continue;
                case 'f':
                    out += '\f';
                    continue;
                // A backslash before an end of line continues the string and adds nothing.
                case '\r':
                    if (P < D.size() && D[P] == '\n') ++P;
                    continue;
                case '\n':
                    continue;
                default:
                    break;
                }
                // Takes up to three octal digits and keeps the low byte, so "\101" gives 'A'.
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && P < D.size() && D[P] >= '0' && D[P] <= '7'; ++k)
                        v = v * 8 + (D[P++] - '0');
                    out += static_cast<char>(v & 0xFF);
                    continue;
                }
                out += e; // \( \) \\ and unknown escapes stand for the character itself
                continue;
            } else if (ch == '\r') {
                // An unescaped end of line inside a string reads as one LF.
                if (P < D.size() && D[P] == '\n') ++P;
                ch = '\n';
            }
            out += ch;
        }
    }
};

// ---- glyph names and encodings --------------------------------------------------------------------

struct TGlyphName {
    const char* Name;
    std::uint32_t Code;
};
// GlyphToUnicode binary-searches this table with lower_bound, so its entries must stay sorted by
// name in byte order.
constexpr TGlyphName GlyphNames[] = {
#include "extract/PdfGlyphNames.inc"
};

// Standard encoding where it differs from Windows-1252 in the lower half, and its upper half.
constexpr std::pair<std::uint8_t, const char*> StandardDiffs[] = {
    {0x27, "quoteright"},
    {0x60, "quoteleft"},
    {0xA1, "exclamdown"},
    {0xA2, "cent"},
    {0xA3, "sterling"},
    {0xA4, "fraction"},
    {0xA5, "yen"},
    {0xA6, "florin"},
    {0xA7, "section"},
    {0xA8, "currency"},
    {0xA9, "quotesingle"},
    {0xAA, "quotedblleft"},
    {0xAB, "guillemotleft"},
    {0xAC, "guilsinglleft"},
    {0xAD, "guilsinglright"},
    {0xAE, "fi"},
    {0xAF, "fl"},
    {0xB1, "endash"},
    {0xB2, "dagger"},
    {0xB3, "daggerdbl"},
    {0xB4, "periodcentered"},
    {0xB6, "paragraph"},
    {0xB7, "bullet"},
    {0xB8, "quotesinglbase"},
    {0xB9, "quotedblbase"},
    {0xBA, "quotedblright"},
    {0xBB, "guillemotright"},
    {0xBC, "ellipsis"},
    {0xBD, "perthousand"},
    {0xBF, "questiondown"},
    {0xC1, "grave"},
    {0xC2, "acute"},
    {0xC3, "circumflex"},
    {0xC4, "tilde"},
    {0xC5, "macron"},
    {0xC6, "breve"},
    {0xC7, "dotaccent"},
    {0xC8, "dieresis"},
    {0xCA, "ring"},
    {0xCB, "cedilla"},
    {0xCD, "hungarumlaut"},
    {0xCE, "ogonek"},
    {0xCF, "caron"},
    {0xD0, "emdash"},
    {0xE1, "AE"},
    {0xE3, "ordfeminine"},
    {0xE8, "Lslash"},
    {0xE9, "Oslash"},
    {0xEA, "OE"},
    {0xEB, "ordmasculine"},
    {0xF1, "ae"},
    {0xF5, "dotlessi"},
    {0xF8, "lslash"},
    {0xF9, "oslash"},
    {0xFA, "oe"},
    {0xFB, "germandbls"},
};

// Accepts one to six hexadecimal digits. On failure v holds a partial value, and callers ignore
// it.
bool ParseHexCode(std::string_view s, std::uint32_t& v) {
    if (s.empty() || s.size() > 6) return false;
    v = 0;
    for (char c : s) {
        int h = Hex(static_cast<std::uint8_t>(c));
        if (h < 0) return false;
        v = v * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
}

// Appends one code point as UTF-16. Surrogate values and values above 0x10FFFF add nothing. For
// example, 0x1F600 leaves 0xF600 after the subtraction, which gives 0xD800+0x3D and 0xDC00+0x200.
void AppendCode(std::u16string& out, std::uint32_t cp) {
    if (cp >= 0xD800 && cp < 0xE000) return;
    if (cp < 0x10000)
        out += static_cast<char16_t>(cp);
    else if (cp <= 0x10FFFF) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Unicode text of a PostScript glyph name: the glyph list, "uniXXXX", "uXXXX", a single letter,
// or components joined by "_"; a suffix after "." (small caps, alternates) is ignored.
std::u16string GlyphToUnicode(std::string_view name) {
    // A suffix is cut only when the dot is not the first character, so ".notdef" keeps its whole
    // name. An unknown name returns empty text, and that glyph then adds nothing to the output.
    std::u16string out;
    if (auto dot = name.find('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    if (name.empty()) return out;
    // Each part between underscores converts on its own, and empty parts are skipped. For example,
    // "f_f_i" gives "ffi" when the glyph list has f and i.
    if (name.find('_') != std::string_view::npos) {
        std::size_t from = 0;
        while (from <= name.size()) {
            std::size_t u = name.find('_', from);
            if (u == std::string_view::npos) u = name.size();
            if (u > from) out += GlyphToUnicode(name.substr(from, u - from));
            from = u + 1;
        }
        return out;
    }
    auto it = std::lower_bound(
        std::begin(GlyphNames), std::end(GlyphNames), name,
        [](const TGlyphName& g, std::string_view n) { return std::string_view(g.Name) < n; });
    if (it != std::end(GlyphNames) && name == it->Name) {
        AppendCode(out, it->Code);
        return out;
    }
    std::uint32_t v = 0;
    // Groups of four hexadecimal digits after "uni", so "uni00410042" gives "AB". A single bad
    // group makes the whole name give nothing.
    if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
        for (std::size_t i = 3; i + 4 <= name.size(); i += 4) {
            if (!ParseHexCode(name.substr(i, 4), v)) return {};
            AppendCode(out, v);
        }
        return out;
    }
    if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && ParseHexCode(name.substr(1), v)) {
        AppendCode(out, v);
        return out;
    }
    // A one-character name that is a printable ASCII character other than a delimiter stands for
    // itself.
    if (name.size() == 1 && static_cast<std::uint8_t>(name[0]) < 128 && IsRegular(name[0])) {
        out += static_cast<char16_t>(name[0]);
        return out;
    }
    return out;
}

// Maps a spacing accent back to the glyph-name suffix that Glyph joins to a base letter. For
// example, 'e' followed by "acute" is looked up as "eacute". Both the ASCII and the modifier forms
// of circumflex and tilde map to the same name.
const char* AccentName(char16_t c) {
    switch (c) {
    case 0x00B4:
        return "acute";
    case 0x0060:
        return "grave";
    case 0x02C6:
    case 0x005E:
        return "circumflex";
    case 0x00A8:
        return "dieresis";
    case 0x02DC:
    case 0x007E:
        return "tilde";
    case 0x00B8:
        return "cedilla";
    case 0x02C7:
        return "caron";
    case 0x02DA:
        return "ring";
    case 0x02D8:
        return "breve";
    case 0x00AF:
        return "macron";
    case 0x02DD:
        return "hungarumlaut";
    case 0x02D9:
        return "dotaccent";
    case 0x02DB:
        return "ogonek";
    default:
        return nullptr;
    }
}

// ---- fonts --------------------------------------------------------------------------------------

struct TCodeSpace {
    // Codes that are Len bytes long and lie between Lo and Hi, read big-endian.
    int Len;
    std::uint32_t Lo, Hi;
};

// What Show needs to turn codes into text and advances. ToUni comes from the ToUnicode map and is
// consulted first. Enc gives the text for each byte of a simple font, and the width fields give
// each glyph's advance.
struct TFont {
    bool Composite = false;
    std::vector<TCodeSpace> Spaces; // from the ToUnicode map, when it declares them
    std::unordered_map<std::uint32_t, std::u16string> ToUni;
    std::array<std::u16string, 256> Enc;
    std::array<float, 256> Widths{};
    std::unordered_map<std::uint32_t, float> CidWidths;
    // The width, in glyph units, of any CID that the W array leaves out.
    float DefaultWidth = 1000;
    // When false, Show assumes half an em per glyph, and Glyph uses a looser gap before it inserts
    // a space.
    bool KnownWidths = false;
    // Glyph widths are multiplied by Scale. Type 3 fonts replace it with the first entry of their
    // FontMatrix.
    double Scale = 0.001; // glyph space to text space

    // Simple fonts index Widths by byte, and a code with no entry keeps the array's initial 0.
    // Composite fonts look up the code in CidWidths and fall back to DefaultWidth.
    float Width(std::uint32_t code) const {
        if (Composite) {
            auto it = CidWidths.find(code);
            return it != CidWidths.end() ? it->second : DefaultWidth;
        }
        return code < 256 ? Widths[code] : 0;
    }
};

// Reads a ToUnicode CMap as a stream of tokens. Operands collect in ops until an operator arrives,
// and each end operator consumes them in pairs or triples. Source codes are big-endian and up to
// four bytes long; destinations are UTF-16BE. For example, "<01> <0041>" inside bfchar maps code 1
// to "A".
void ParseCMap(std::string_view d, TFont& f) {
    TLexer lx(d);
    std::vector<TPdfObj> ops;
    enum { mNone, mChar, mRange, mSpace } mode = mNone;
    int guard = 0;
    // Ranges may overlap without end; real maps cover at most a few tens of thousands of codes.
    std::size_t work = 0;
    const std::size_t maxWork = 1 << 18;
    // The guard and the forced step below bound the loop even over data that the lexer cannot
    // advance through.
    while (!lx.Eof() && ++guard < 2000000) {
        std::size_t before = lx.P;
        TPdfObj o = lx.Read();
        if (lx.P == before) ++lx.P;
        if (o.Kind != pkOp) {
            if (o.Kind != pkNull) ops.push_back(std::move(o));
            if (ops.size() >= 60000)
                ops.erase(ops.begin(), ops.begin() + 30000); // keeps pairs and triples aligned
            continue;
        }
        const std::string& op = o.Str;
        if (op == "beginbfchar")
            mode = mChar;
        else if (op == "beginbfrange")
            mode = mRange;
        else if (op == "begincodespacerange")
            mode = mSpace;
        else if (op == "endbfchar") {
            // An odd trailing byte in a destination string is dropped. A name destination goes
            // through the glyph list instead.
            for (std::size_t i = 0; i + 1 < ops.size(); i += 2) {
                if (!ops[i].Is(pkStr) || ops[i].Str.size() > 4) continue;
                std::uint32_t code = 0;
                for (unsigned char ch : ops[i].Str)
                    code = code << 8 | ch;
                std::u16string dst;
                if (ops[i + 1].Is(pkStr)) {
                    const std::string& s = ops[i + 1].Str;
                    for (std::size_t k = 0; k + 1 < s.size(); k += 2)
                        dst += static_cast<char16_t>((static_cast<unsigned char>(s[k]) << 8) |
                                                     static_cast<unsigned char>(s[k + 1]));
                } else if (ops[i + 1].Is(pkName))
                    dst = GlyphToUnicode(ops[i + 1].Str);
                // A later entry for the same code replaces an earlier one.
                f.ToUni[code] = dst;
            }
            mode = mNone;
        } else if (op == "endbfrange") {
            // Ranges that run backwards or span more than 65536 codes are skipped. With a string
            // destination, each code adds its offset to the last UTF-16 unit, so "<20> <22>
            // <0041>" maps 0x20, 0x21 and 0x22 to A, B and C. An array destination gives one
            // string per code, up to the array's end.
            for (std::size_t i = 0; i + 2 < ops.size(); i += 3) {
                if (!ops[i].Is(pkStr) || !ops[i + 1].Is(pkStr) || ops[i].Str.size() > 4) continue;
                std::uint32_t lo = 0, hi = 0;
                for (unsigned char ch : ops[i].Str)
                    lo = lo << 8 | ch;
                for (unsigned char ch : ops[i + 1].Str)
                    hi = hi << 8 | ch;
                if (hi < lo || hi - lo > 65535) continue;
                if (ops[i + 2].Is(pkStr)) {
                    std::u16string base;
                    const std::string& s = ops[i + 2].Str;
                    for (std::size_t k = 0; k + 1 < s.size(); k += 2)
                        base += static_cast<char16_t>((static_cast<unsigned char>(s[k]) << 8) |
                                                      static_cast<unsigned char>(s[k + 1]));
                    if (base.empty()) continue;
                    // Work counts across every range in the map, so one map adds fewer than 2^18
                    // range entries in total.
                    for (std::uint32_t c = lo; c <= hi && ++work < maxWork; ++c) {
                        std::u16string dst = base;
                        dst.back() = static_cast<char16_t>(dst.back() + (c - lo));
                        f.ToUni[c] = std::move(dst);
                    }
                } else if (ops[i + 2].Is(pkArray)) {
                    const auto& arr = *ops[i + 2].Arr;
                    for (std::uint32_t c = lo; c <= hi && c - lo < arr.size() && ++work < maxWork; ++c) {
                        const TPdfObj& e = arr[c - lo];
                        if (!e.Is(pkStr)) continue;
                        std::u16string dst;
                        for (std::size_t k = 0; k + 1 < e.Str.size(); k += 2)
                            dst += static_cast<char16_t>((static_cast<unsigned char>(e.Str[k]) << 8) |
                                                         static_cast<unsigned char>(e.Str[k + 1]));
                        f.ToUni[c] = std::move(dst);
                    }
                }
            }
            mode = mNone;
        } else if (op == "endcodespacerange") {
            for (std::size_t i = 0; i + 1 < ops.size(); i += 2) {
                if (!ops[i].Is(pkStr) || !ops[i + 1].Is(pkStr)) continue;
                // The code length comes from the byte count of the low string. For example, "<00>
                // <80>" records one-byte codes from 0 to 0x80.
                int len = static_cast<int>(ops[i].Str.size());
                if (len < 1 || len > 4) continue;
                std::uint32_t lo = 0, hi = 0;
                for (unsigned char ch : ops[i].Str)
                    lo = lo << 8 | ch;
                for (unsigned char ch : ops[i + 1].Str)
                    hi = hi << 8 | ch;
                f.Spaces.push_back({len, lo, hi});
            }
            mode = mNone;
        }
        (void)mode;
        // Operands are cleared after every operator, so they never carry over into the next one.
        ops.clear();
    }
}

// ---- the document -------------------------------------------------------------------------------

std::uint64_t NowMs() {
    // Uses the steady clock, so a change to the wall clock cannot stretch or cut the per-file time
    // limit.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// A PDF matrix [a b c d e f]. Mul applies this matrix first and then m. For example, translating
// by (10,20) and then scaling by 2 gives e=20 and f=40.
struct TMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // this × m, row-vector convention
    TMatrix Mul(const TMatrix& m) const {
        return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
                c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
    }
    // Maps (x,y) to (ax+cy+e, bx+dy+f).
    void Apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y + e;
        oy = b * x + d * y + f;
    }
};

} // namespace

// Holds the state for one document. Run_ scans the objects, opens the object streams and walks the
// pages. RunContent interprets each content stream, Show turns codes into text and positions, and
// Glyph decides where spaces go before Emit appends to Out. Objects are keyed by number alone, and
// generations are ignored.
struct TParser::TImpl {
    std::string_view Data;
    // ScanObjects assigns by number, so a later definition in the file replaces an earlier one,
    // which lets appended updates win. Objects read from object streams never replace one that is
    // already here.
    std::unordered_map<std::uint32_t, TObjRec> Objects;
    // Each unique_ptr keeps its string at a stable address while the vector grows. The strings
    // live as long as the parser does.
    std::vector<std::unique_ptr<std::string>> Decoded; // object stream contents
    // Fonts reached through a reference are built once per object number and shared by every page.
    // Fonts given as direct dictionaries are built again each time and kept in InlineFonts.
    std::unordered_map<std::uint32_t, std::unique_ptr<TFont>> Fonts;
    std::vector<std::unique_ptr<TFont>> InlineFonts;
    std::uint64_t FStart = 0;
    std::uint64_t Budget = 0; // bytes left to inflate for the whole document
    std::u16string Out;
    bool Stopped = false;
    unsigned Tick = 0;

    // Reads the clock only on every 256th call, so tight loops can call this cheaply. Once Stopped
    // is set it stays set, and every loop then unwinds. The time check uses whole seconds, so 2.9
    // seconds counts as 2.
    bool OutOfTime() {
        if (Stopped) return true;
        if ((++Tick & 255) != 0) return false;
        if (SearchStopped() || (NowMs() - FStart) / 1000 > static_cast<std::uint64_t>(MaxSecondsPerFile) ||
            Out.size() > MaxSizeDoc)
            Stopped = true;
        return Stopped;
    }

    // ---- scanning ----
    void ScanObjects() {
        // Finds each "obj" keyword preceded by a number, white space, a generation and white
        // space, such as "12 0 obj". A regular character right after the keyword, as in "objects",
        // rules the match out. So does a regular character right before the number, as in "x12 0
        // obj".
        std::size_t p = 0;
        while (p + 3 <= Data.size()) {
            if (OutOfTime()) return;
            std::size_t hit = Data.find("obj", p);
            if (hit == std::string_view::npos) return;
            p = hit + 3;
            if (p < Data.size() && IsRegular(static_cast<std::uint8_t>(Data[p]))) continue;
            // Back over "num gen ".
            std::size_t q = hit;
            auto back = [&](bool digits) {
                std::size_t n = 0;
                while (q > 0 && (digits ? (Data[q - 1] >= '0' && Data[q - 1] <= '9')
                                        : IsWhite(static_cast<std::uint8_t>(Data[q - 1])))) {
                    --q;
                    ++n;
                }
                return n;
            };
            if (!back(false) || !back(true) || !back(false)) continue;
            std::size_t numEnd = q;
            if (!back(true)) continue;
            if (q > 0 && IsRegular(static_cast<std::uint8_t>(Data[q - 1]))) continue;
            std::uint64_t num = 0;
            // The loop stops once the value reaches 10^8, so a long run of digits cannot overflow,
            // and such numbers are rejected just after.
            for (std::size_t i = q; i < numEnd && num < 100000000; ++i)
                num = num * 10 + static_cast<std::uint64_t>(Data[i] - '0');
            if (num >= 100000000) continue;

            TLexer lx(Data, p);
            TObjRec rec;
            rec.Value = lx.Read();
            lx.SkipWs();
            if (lx.StartsWith("stream")) {
                std::size_t s = lx.P + 6;
                // After "stream" an optional CR and then an LF are skipped before the data starts.
                if (s < Data.size() && Data[s] == '\r') ++s;
                if (s < Data.size() && Data[s] == '\n') ++s;
                std::size_t len = std::string_view::npos;
                // /Length is trusted only when it is a direct number that fits in the data and
                // "endstream" follows it after white space. The entry is not resolved, so a Length
                // given by reference always falls back to searching for "endstream".
                if (const TPdfObj* l = rec.Value.Get("Length");
                    l && l->Is(pkNum) && l->Num >= 0 && l->Num <= static_cast<double>(Data.size() - s)) {
                    TLexer chk(Data, s + static_cast<std::size_t>(l->Num));
                    chk.SkipWs();
                    if (chk.StartsWith("endstream")) len = static_cast<std::size_t>(l->Num);
                }
                std::size_t end;
                // The fallback takes everything up to the next "endstream" and trims one trailing
                // LF and one trailing CR before it.
                if (len == std::string_view::npos) {
                    end = Data.find("endstream", s);
                    if (end == std::string_view::npos) end = Data.size();
                    len = end - s;
                    if (len && Data[s + len - 1] == '\n') --len;
                    if (len && Data[s + len - 1] == '\r') --len;
                } else
                    end = s + len;
                rec.HasStream = true;
                rec.StreamOff = s;
                rec.StreamLen = len;
                // Scanning resumes after "endstream", whose nine characters are skipped, so the
                // bytes "obj" inside stream data are not taken for a header.
                p = std::min(Data.size(), end + 9);
            } else
                p = std::max(p, lx.P);
            Objects[static_cast<std::uint32_t>(num)] = std::move(rec);
        }
    }

    // Follows at most eight reference hops. A missing object, or a chain that is still a reference
    // after eight hops, gives NullObj, so loops of references end.
    const TPdfObj& Resolve(const TPdfObj& o) const {
        const TPdfObj* cur = &o;
        for (int i = 0; i < 8 && cur->Kind == pkRef; ++i) {
            auto it = Objects.find(cur->Ref);
            if (it == Objects.end()) return NullObj;
            cur = &it->second.Value;
        }
        return cur->Kind == pkRef ? NullObj : *cur;
    }
    // Resolves both the dictionary and the value, so callers see direct objects whichever side was
    // given by reference.
    const TPdfObj& Get(const TPdfObj& dict, std::string_view key) const {
        const TPdfObj& d = Resolve(dict);
        const TPdfObj* v = d.Get(key);
        return v ? Resolve(*v) : NullObj;
    }

    // Decodes a stream through its filters; empty when a filter is unknown or the data is damaged.
    std::string StreamData(const TObjRec& rec, std::size_t Limit = SIZE_MAX) {
        // Applies the filters in the order listed, and each output becomes the next filter's
        // input. Limit caps what Flate may produce; font programs pass 65536.
        std::string out;
        if (!rec.HasStream) return out;
        std::string_view src = rec.Source ? std::string_view(*rec.Source) : Data;
        if (rec.StreamOff > src.size()) return out;
        std::string_view raw = src.substr(rec.StreamOff, rec.StreamLen);
        std::vector<std::string> filters;
        const TPdfObj& f = Get(rec.Value, "Filter");
        if (f.Is(pkName))
            filters.push_back(f.Str);
        else if (f.Is(pkArray))
            for (const auto& e : *f.Arr)
                if (e.Is(pkName)) filters.push_back(e.Str);
        out.assign(raw);
        for (const auto& name : filters) {
            std::string next;
            if (name == "FlateDecode" || name == "Fl") {
                // The cap is the smallest of MaxSizeDoc, the remaining document budget and Limit.
                // Once the budget is spent, every later Flate stream decodes to empty.
                std::size_t lim = static_cast<std::size_t>(std::min<std::uint64_t>(
                    {static_cast<std::uint64_t>(MaxSizeDoc), Budget, static_cast<std::uint64_t>(Limit)}));
                if (lim == 0) return {};
                auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(out.data()),
                                                           out.size());
                if (!TConvertTools::gzuncompress(bytes, lim, next)) return {};
                // Each inflated stream reduces the budget by its size, and the budget never drops
                // below zero.
                Budget -= std::min<std::uint64_t>(Budget, next.size());
            } else if (name == "ASCIIHexDecode" || name == "AHx") {
                // Decoding stops at '>' and skips non-digits. Unlike hexadecimal strings in the
                // lexer, a lone final digit here is dropped.
                int hi = -1;
                for (char ch : out) {
                    if (ch == '>') break;
                    int h = Hex(static_cast<std::uint8_t>(ch));
                    if (h < 0) continue;
                    if (hi < 0)
                        hi = h;
                    else {
                        next += static_cast<char>(hi * 16 + h);
                        hi = -1;
                    }
                }
            } else if (name == "ASCII85Decode" || name == "A85") {
                // Every five characters from '!' to 'u' make four bytes in base 85, big-endian. A
                // 'z' at the start of a group gives four zero bytes, other characters are skipped,
                // and '~' ends the data.
                std::uint32_t acc = 0;
                int n = 0;
                std::size_t i = out.compare(0, 2, "<~") == 0 ? 2 : 0;
                for (; i < out.size(); ++i) {
                    char ch = out[i];
                    if (ch == '~') break;
                    if (ch == 'z' && n == 0) {
                        next.append(4, '\0');
                        continue;
                    }
                    if (ch < '!' || ch > 'u') continue;
                    acc = acc * 85 + static_cast<std::uint32_t>(ch - '!');
                    if (++n == 5) {
                        for (int k = 3; k >= 0; --k)
                            next += static_cast<char>((acc >> (8 * k)) & 0xFF);
                        acc = 0;
                        n = 0;
                    }
                }
                // A final group of n characters is padded with 'u' (84) and gives n-1 bytes, so
                // three leftover characters give two bytes.
                if (n > 1) {
                    for (int k = n; k < 5; ++k)
                        acc = acc * 85 + 84;
                    for (int k = 0; k < n - 1; ++k)
                        next += static_cast<char>((acc >> (8 * (3 - k))) & 0xFF);
                }
            } else
                return {}; // images and filters this reader does not know carry no text
            out.swap(next);
        }
        return out;
    }

    // Opens every /Type /ObjStm stream in object-number order. For each one it reads N pairs of
    // object number and offset from the header before First, then parses each object at First plus
    // its offset. Objects already present are kept, so a definition found directly in the file
    // beats a compressed one, and a lower-numbered stream beats a higher one. Compressed objects
    // never have a stream of their own.
    void LoadObjectStreams() {
        std::vector<std::uint32_t> streams;
        for (const auto& [num, rec] : Objects)
            if (rec.HasStream && Get(rec.Value, "Type").IsName("ObjStm")) streams.push_back(num);
        std::sort(streams.begin(), streams.end());
        for (std::uint32_t num : streams) {
            if (OutOfTime()) return;
            auto content = std::make_unique<std::string>(StreamData(Objects[num]));
            const TPdfObj& nObj = Get(Objects[num].Value, "N");
            const TPdfObj& firstObj = Get(Objects[num].Value, "First");
            if (!nObj.Is(pkNum) || !firstObj.Is(pkNum) || firstObj.Num < 0) continue;
            std::string_view d(*content);
            // First is clamped to the decoded size, so a header claiming more bytes than exist
            // reads only what is there.
            auto first =
                static_cast<std::size_t>(std::min<double>(firstObj.Num, static_cast<double>(d.size())));
            TLexer hdr(d.substr(0, first));
            std::vector<std::pair<std::uint32_t, std::size_t>> entries;
            for (double k = 0; k < nObj.Num && !hdr.Eof(); ++k) {
                TPdfObj a = hdr.Read(), b = hdr.Read();
                if (!a.Is(pkNum) || !b.Is(pkNum) || a.Num < 0 || b.Num < 0) break;
                entries.emplace_back(static_cast<std::uint32_t>(a.Num), static_cast<std::size_t>(b.Num));
            }
            for (const auto& [objNum, off] : entries) {
                // Offsets that point at or past the end of the decoded data are skipped.
                if (Objects.count(objNum) || first + off >= d.size()) continue;
                TLexer lx(d, first + off);
                TObjRec rec;
                rec.Value = lx.Read();
                Objects.emplace(objNum, std::move(rec));
            }
            Decoded.push_back(std::move(content));
        }
    }

    // ---- fonts ----
    void ApplyBuiltInEncoding(const TPdfObj& fontDict, TFont& f) {
        // Used for fonts whose encoding gives no name. It reads the FontFile program (only when it
        // is given by reference), decodes at most 64 KiB, and looks only at the clear-text part
        // before "eexec". Entries of the form "dup 65 /A put" set Enc[65] to "A".
        const TPdfObj& desc = Get(fontDict, "FontDescriptor");
        const TPdfObj* ff = desc.Get("FontFile");
        if (!ff || !ff->Is(pkRef)) return;
        auto it = Objects.find(ff->Ref);
        if (it == Objects.end()) return;
        // The encoding sits in the clear-text head of a Type 1 program.
        std::string prog = StreamData(it->second, 65536);
        std::string_view p(prog);
        if (auto e = p.find("eexec"); e != std::string_view::npos) p = p.substr(0, e);
        if (p.find("/Encoding StandardEncoding") != std::string_view::npos) {
            for (auto [code, name] : StandardDiffs)
                f.Enc[code] = GlyphToUnicode(name);
            return;
        }
        std::size_t pos = 0;
        while ((pos = p.find("dup ", pos)) != std::string_view::npos) {
            pos += 4;
            TLexer lx(p, pos);
            TPdfObj code = lx.Read(), name = lx.Read(), put = lx.Read();
            if (code.Is(pkNum) && name.Is(pkName) && put.Is(pkOp) && put.Str == "put" && code.Num >= 0 &&
                code.Num < 256)
                f.Enc[static_cast<std::size_t>(code.Num)] = GlyphToUnicode(name.Str);
        }
    }

    void BuildFont(const TPdfObj& fontRef, TFont& f) {
        // Enc starts with TConvertTools::AnsiChar of every byte, and the encoding steps below
        // overwrite single entries. Show consults ToUni before Enc, so the ToUnicode map takes
        // precedence whatever the encoding says.
        const TPdfObj& fd = Resolve(fontRef);
        const TPdfObj& subtype = Get(fd, "Subtype");
        f.Composite = subtype.IsName("Type0");
        for (int c = 0; c < 256; ++c)
            f.Enc[c] = std::u16string(1, TConvertTools::AnsiChar(static_cast<std::uint8_t>(c)));

        if (const TPdfObj* tu = Resolve(fontRef).Get("ToUnicode"); tu && tu->Is(pkRef)) {
            auto it = Objects.find(tu->Ref);
            if (it != Objects.end()) ParseCMap(StreamData(it->second), f);
        }
        // Only the first descendant font is read. W entries come in two forms: "c [w1 w2 ...]"
        // gives consecutive CIDs from c, and "c1 c2 w" gives one width to a range. For example, [1
        // [500 600] 10 12 250] sets CID 1 to 500, CID 2 to 600 and CIDs 10 to 12 to 250. An entry
        // of any other shape ends the parsing.
        if (f.Composite) {
            const TPdfObj& desc = Get(fd, "DescendantFonts");
            const TPdfObj& d0 = desc.Is(pkArray) && !desc.Arr->empty() ? Resolve((*desc.Arr)[0]) : NullObj;
            if (const TPdfObj& dw = Get(d0, "DW"); dw.Is(pkNum)) f.DefaultWidth = static_cast<float>(dw.Num);
            const TPdfObj& w = Get(d0, "W");
            if (w.Is(pkArray)) {
                const auto& a = *w.Arr;
                std::size_t work = 0;
                const std::size_t maxWork = 1 << 18;
                for (std::size_t i = 0; i + 1 < a.size();) {
                    const TPdfObj& first = Resolve(a[i]);
                    const TPdfObj& second = Resolve(a[i + 1]);
                    if (!first.Is(pkNum)) break;
                    auto c0 = static_cast<std::uint32_t>(std::max(0.0, first.Num));
                    if (second.Is(pkArray)) {
                        for (std::size_t k = 0; k < second.Arr->size() && k < 65536 && ++work < maxWork; ++k)
                            if ((*second.Arr)[k].Is(pkNum))
                                f.CidWidths[c0 + static_cast<std::uint32_t>(k)] =
                                    static_cast<float>((*second.Arr)[k].Num);
                        i += 2;
                    } else if (i + 2 < a.size() && second.Is(pkNum) && Resolve(a[i + 2]).Is(pkNum)) {
                        auto c1 = static_cast<std::uint32_t>(std::max(0.0, second.Num));
                        for (std::uint32_t c = c0; c <= c1 && c - c0 < 65536 && ++work < maxWork; ++c)
                            f.CidWidths[c] = static_cast<float>(Resolve(a[i + 2]).Num);
                        i += 3;
                    } else
                        break;
                }
            }
            // Composite fonts always count as having known widths, even without W, so every CID
            // then advances by DefaultWidth.
            f.KnownWidths = true;
            return;
        }

        // Only the first FontMatrix entry is used. For example, [0.01 0 0 0.01 0 0] makes a width
        // of 50 advance half a unit of text space.
        if (subtype.IsName("Type3")) {
            const TPdfObj& fm = Get(fd, "FontMatrix");
            if (fm.Is(pkArray) && !fm.Arr->empty() && (*fm.Arr)[0].Is(pkNum)) f.Scale = (*fm.Arr)[0].Num;
        }
        // The encoding is either a name or a dictionary with an optional BaseEncoding. The
        // embedded program is consulted only when neither gives a name. A base name other than
        // StandardEncoding leaves the AnsiChar start as it is.
        const TPdfObj& enc = Get(fd, "Encoding");
        const TPdfObj* base = enc.Is(pkName) ? &enc : nullptr;
        if (enc.Is(pkDict)) base = &Get(enc, "BaseEncoding");
        if (!enc.Is(pkName) && !(base && base->Is(pkName))) ApplyBuiltInEncoding(fd, f);
        if (base && base->IsName("StandardEncoding"))
            for (auto [code, name] : StandardDiffs)
                f.Enc[code] = GlyphToUnicode(name);
        // A number sets the next code, and each name takes that code and advances it. For example,
        // [65 /A /B 97 /a] sets 65, 66 and 97. Codes outside 0 to 255 are skipped but still
        // advance.
        const TPdfObj& diffs = Get(enc, "Differences");
        if (diffs.Is(pkArray)) {
            long code = 0;
            for (const auto& e : *diffs.Arr) {
                if (e.Is(pkNum))
                    code = static_cast<long>(e.Num);
                else if (e.Is(pkName)) {
                    if (code >= 0 && code < 256)
                        f.Enc[static_cast<std::size_t>(code)] = GlyphToUnicode(e.Str);
                    ++code;
                }
            }
        }
        // Widths start at FirstChar, or at 0 when FirstChar is missing. Codes that fall outside 0
        // to 255 are ignored.
        const TPdfObj& widths = Get(fd, "Widths");
        const TPdfObj& fc = Get(fd, "FirstChar");
        if (widths.Is(pkArray)) {
            double first = fc.Is(pkNum) ? fc.Num : 0;
            for (std::size_t k = 0; k < widths.Arr->size(); ++k) {
                double code = first + static_cast<double>(k);
                const TPdfObj& w = Resolve((*widths.Arr)[k]);
                if (code >= 0 && code < 256 && w.Is(pkNum))
                    f.Widths[static_cast<std::size_t>(code)] = static_cast<float>(w.Num);
            }
            f.KnownWidths = true;
        }
    }

    // Returns nullptr for anything that is neither a reference nor a dictionary. Show then falls
    // back to AnsiChar for each byte and to estimated widths.
    TFont* FontFor(const TPdfObj& ref) {
        if (ref.Is(pkRef)) {
            auto it = Fonts.find(ref.Ref);
            if (it != Fonts.end()) return it->second.get();
            auto f = std::make_unique<TFont>();
            BuildFont(ref, *f);
            return Fonts.emplace(ref.Ref, std::move(f)).first->second.get();
        }
        if (!ref.Is(pkDict)) return nullptr;
        auto f = std::make_unique<TFont>();
        BuildFont(ref, *f);
        InlineFonts.push_back(std::move(f));
        return InlineFonts.back().get();
    }

    // ---- content streams ----
    struct TState {
        // Only the transformation matrix is saved and restored by q and Q. The text state is not
        // part of it.
        TMatrix Ctm;
    };

    struct TRun {
        // Device position and size of the last glyph, for the word-break decision.
        bool Any = false;
        double EndX = 0, EndY = 0, Size = 0, DirX = 1, DirY = 0;
        const char* Accent = nullptr; // glyph name of the last glyph when it was a lone accent
    } Run;

    // Runs of white space, including no-break space, collapse into one space, and Out never starts
    // with one. Other characters below 32 are dropped.
    void Emit(std::u16string_view s) {
        for (char16_t c : s) {
            bool space = c == u' ' || c == 0xA0 || c == u'\t' || c == u'\n' || c == u'\r';
            if (space) {
                if (!Out.empty() && Out.back() != u' ') Out += u' ';
            } else if (c >= 32)
                Out += c;
        }
    }

    // A word broken at the end of a line ("accu-" / "rately") is joined again, as readers
    // see it: a hyphen after a letter, and a lower-case letter starting the next line.
    bool JoinsHyphenatedWord(const std::u16string& next) const {
        // A character counts as a letter when its lower and upper forms differ. Digits and letters
        // of scripts without case therefore never join across a line.
        if (Out.size() < 2 || next.empty()) return false;
        char16_t h = Out.back(), before = Out[Out.size() - 2], first = next[0];
        if (h != u'-' && h != 0x00AD && h != 0x2010) return false;
        bool letterBefore = LowerChar(before) != UpperChar(before);
        bool lowerNext = LowerChar(first) == first && UpperChar(first) != first;
        return letterBefore && lowerNext;
    }

    // Decides from device-space geometry whether a space goes between the last glyph and this one.
    // "along" is the offset along the previous glyph's direction, and "across" is the offset
    // perpendicular to it. For example, with size 10 and exact widths, a start 2 units past the
    // previous end exceeds 0.13×10 and adds a space. With estimated widths the threshold is 3, so
    // no space is added.
    void Glyph(const std::u16string& text, double sx, double sy, double ex, double ey, double size,
               bool approx) {
        bool composed = false;
        if (Run.Any) {
            double vx = sx - Run.EndX, vy = sy - Run.EndY;
            double along = vx * Run.DirX + vy * Run.DirY;
            double across = -vx * Run.DirY + vy * Run.DirX;
            // The floor on the size keeps the thresholds above zero for glyphs drawn at size 0.
            double h = std::max(Run.Size, 1e-6);
            double gap = approx ? 0.3 : 0.13;
            // TeX's older fonts draw an accent as its own glyph, then back up over it to draw the
            // letter: the pair becomes the accented letter, so "métro" is found as typed.
            if (Run.Accent && along < 0 && std::fabs(across) < h && text.size() == 1 && !Out.empty()) {
                // A dotless i is treated as i, so the base letter and the accent name form an
                // ordinary glyph name. The last character is replaced only when that name gives
                // exactly one character.
                char16_t base = text[0] == 0x131 ? u'i' : text[0];
                if ((base >= u'a' && base <= u'z') || (base >= u'A' && base <= u'Z')) {
                    std::string name(1, static_cast<char>(base));
                    name += Run.Accent;
                    std::u16string u = GlyphToUnicode(name);
                    if (u.size() == 1) {
                        Out.back() = u[0];
                        composed = true;
                    }
                }
            }
            // Moving down by more than half the size and back to the left counts as a new line. If
            // the previous line ended in a hyphenated word, the hyphen is removed and no space is
            // added, so "accu-" followed by "rately" gives "accurately".
            if (!composed && across < -0.5 * h && along < 0 && JoinsHyphenatedWord(text)) {
                Out.pop_back();
            } else if (!composed && (std::fabs(across) > 0.5 * h || along > gap * h || along < -0.8 * h))
                Emit(u" ");
        }
        if (!composed) Emit(text);
        // The accent is remembered only when this glyph's one character really ended up last in
        // Out, not when Emit collapsed it or dropped it.
        Run.Accent = text.size() == 1 && !composed && !Out.empty() && Out.back() == text[0]
                         ? AccentName(text[0])
                         : nullptr;
        double dx = ex - sx, dy = ey - sy, len = std::hypot(dx, dy);
        Run.Any = true;
        Run.EndX = ex;
        Run.EndY = ey;
        Run.Size = size;
        // A zero-length advance keeps the previous direction, so the next decision still has a
        // direction to measure along.
        if (len > 1e-9) {
            Run.DirX = dx / len;
            Run.DirY = dy / len;
        }
    }

    // Text state set by the T operators. Th is the Tz value divided by 100. Tm is the current text
    // matrix, and Tlm is the matrix at the start of the current line.
    struct TText {
        TFont* Font = nullptr;
        double Fs = 0, Tc = 0, Tw = 0, Th = 1, TL = 0, Rise = 0;
        TMatrix Tm, Tlm;
    };

    // Without codespace ranges, composite fonts use two-byte codes and simple fonts one-byte
    // codes. With ranges, each code is the shortest prefix of one to four bytes that lies in a
    // declared range of that length. For example, with <00>–<7F> as one byte and <8140>–<9FFC> as
    // two, the bytes 81 40 give code 0x8140. When nothing matches, the default length is used.
    void Show(const std::string& s, TText& t, const TMatrix& ctm) {
        TFont* f = t.Font;
        std::size_t i = 0;
        while (i < s.size()) {
            std::uint32_t code = 0;
            int len = f && f->Composite ? 2 : 1;
            if (f && !f->Spaces.empty()) {
                len = 0;
                std::uint32_t c = 0;
                for (int l = 1; l <= 4 && i + static_cast<std::size_t>(l) <= s.size() && !len; ++l) {
                    c = c << 8 | static_cast<unsigned char>(s[i + static_cast<std::size_t>(l) - 1]);
                    for (const auto& sp : f->Spaces)
                        if (sp.Len == l && c >= sp.Lo && c <= sp.Hi) {
                            len = l;
                            break;
                        }
                }
                if (!len) len = f->Composite ? 2 : 1;
            }
            // A code cut short by the end of the string is padded with zero bytes.
            for (int l = 0; l < len; ++l)
                code = code << 8 | (i + static_cast<std::size_t>(l) < s.size()
                                        ? static_cast<unsigned char>(s[i + static_cast<std::size_t>(l)])
                                        : 0);
            i += static_cast<std::size_t>(len);

            // A composite font without a ToUnicode entry for the code gives no text, although the
            // glyph still advances.
            std::u16string text;
            if (f) {
                auto it = f->ToUni.find(code);
                if (it != f->ToUni.end())
                    text = it->second;
                else if (!f->Composite && code < 256)
                    text = f->Enc[code];
            } else if (code < 256)
                text = std::u16string(1, TConvertTools::AnsiChar(static_cast<std::uint8_t>(code)));

            bool known = f && f->KnownWidths;
            // The advance is (w×Fs + Tc, plus Tw for the one-byte code 32) × Th. For example,
            // width 500 at scale 0.001 and size 12 advances 6 units. Unknown widths assume half an
            // em.
            double w = known ? f->Width(code) * (f ? f->Scale : 0.001) : 0.5;
            double tx = (w * t.Fs + t.Tc + (len == 1 && code == 32 ? t.Tw : 0)) * t.Th;
            TMatrix m = t.Tm.Mul(ctm);
            double sx, sy, ex, ey;
            m.Apply(0, t.Rise, sx, sy);
            m.Apply(tx, t.Rise, ex, ey);
            // The size is the font size scaled by the length of the matrix's transformed y axis
            // (c, d).
            double size = std::fabs(t.Fs) * std::hypot(m.c, m.d);
            if (size <= 0) size = std::fabs(t.Fs);
            Glyph(text, sx, sy, ex, ey, size, !known);
            // Moves the text matrix by tx along its own x axis, so the next glyph starts where
            // this one ends.
            t.Tm.e += tx * t.Tm.a;
            t.Tm.f += tx * t.Tm.b;
        }
    }

    // Checks that the last n operands are all numbers. N counts from the end, so for "1 2 3 4 5 6
    // cm", N(ops, 6) is 1.
    static bool Nums(const std::vector<TPdfObj>& ops, std::size_t n) {
        if (ops.size() < n) return false;
        for (std::size_t i = ops.size() - n; i < ops.size(); ++i)
            if (!ops[i].Is(pkNum)) return false;
        return true;
    }
    static double N(const std::vector<TPdfObj>& ops, std::size_t fromEnd) {
        return ops[ops.size() - fromEnd].Num;
    }

    // Interprets one content stream. Operands collect until an operator arrives, and only the last
    // 64 are kept. Only text, q, Q, cm, BI and Do change anything; every other operator just
    // clears the operands. Active holds the form objects on the current path, so a form that draws
    // itself is skipped, and nesting stops after depth 12.
    void RunContent(std::string_view content, const TPdfObj& resources, const TMatrix& base, int depth,
                    std::vector<std::uint32_t>& active) {
        if (depth > 12) return;
        const TPdfObj& fontsDict = Get(resources, "Font");
        const TPdfObj& xobjects = Get(resources, "XObject");
        // Each font name is resolved once per stream. A name that is not found is cached as
        // nullptr too.
        std::unordered_map<std::string, TFont*> fontCache;
        std::vector<TState> stack;
        TState gs;
        gs.Ctm = base;
        TText t;
        std::vector<TPdfObj> ops;
        TLexer lx(content);
        while (!lx.Eof()) {
            if (OutOfTime()) return;
            std::size_t before = lx.P;
            TPdfObj o = lx.Read();
            if (lx.P == before) ++lx.P;
            if (o.Kind != pkOp) {
                if (ops.size() >= 64) ops.erase(ops.begin());
                ops.push_back(std::move(o));
                continue;
            }
            const std::string& op = o.Str;
            switch (op[0]) {
            case 'B':
                // BT resets both text matrices, so no position carries over from the previous text
                // object.
                if (op == "BT") {
                    t.Tm = t.Tlm = TMatrix{};
                } else if (op == "BI") {
                    std::size_t id = content.find("ID", lx.P);
                    std::size_t ei = id == std::string_view::npos ? id : id + 2;
                    while (ei != std::string_view::npos) {
                        ei = content.find("EI", ei);
                        if (ei == std::string_view::npos) break;
                        if (IsWhite(static_cast<std::uint8_t>(content[ei - 1])) &&
                            (ei + 2 >= content.size() || IsWhite(static_cast<std::uint8_t>(content[ei + 2]))))
                            break;
                        ei += 2;
                    }
                    lx.P = ei == std::string_view::npos ? content.size() : ei + 2;
                }
                break;
            case 'T':
                if (op == "Tf" && ops.size() >= 2 && ops[ops.size() - 2].Is(pkName) && ops.back().Is(pkNum)) {
                    const std::string& name = ops[ops.size() - 2].Str;
                    auto it = fontCache.find(name);
                    if (it == fontCache.end()) {
                        const TPdfObj* ref = Resolve(fontsDict).Get(name);
                        it = fontCache.emplace(name, ref ? FontFor(*ref) : nullptr).first;
                    }
                    t.Font = it->second;
                    t.Fs = ops.back().Num;
                } else if (op == "Td" && Nums(ops, 2)) {
                    // Td premultiplies a translation onto the line matrix, so its offset is
                    // measured in the current line's space.
                    t.Tlm = TMatrix{1, 0, 0, 1, N(ops, 2), N(ops, 1)}.Mul(t.Tlm);
                    t.Tm = t.Tlm;
                } else if (op == "TD" && Nums(ops, 2)) {
                    // TD also sets the leading to minus its y offset, which T* later uses.
                    t.TL = -N(ops, 1);
                    t.Tlm = TMatrix{1, 0, 0, 1, N(ops, 2), N(ops, 1)}.Mul(t.Tlm);
                    t.Tm = t.Tlm;
                } else if (op == "Tm" && Nums(ops, 6)) {
                    t.Tlm = TMatrix{N(ops, 6), N(ops, 5), N(ops, 4), N(ops, 3), N(ops, 2), N(ops, 1)};
                    t.Tm = t.Tlm;
                } else if (op == "T*") {
                    t.Tlm = TMatrix{1, 0, 0, 1, 0, -t.TL}.Mul(t.Tlm);
                    t.Tm = t.Tlm;
                } else if (op == "Tc" && Nums(ops, 1))
                    t.Tc = N(ops, 1);
                else if (op == "Tw" && Nums(ops, 1))
                    t.Tw = N(ops, 1);
                else if (op == "Tz" && Nums(ops, 1))
                    t.Th = N(ops, 1) / 100;
                else if (op == "TL" && Nums(ops, 1))
                    t.TL = N(ops, 1);
                else if (op == "Ts" && Nums(ops, 1))
                    t.Rise = N(ops, 1);
                else if (op == "Tj" && !ops.empty() && ops.back().Is(pkStr))
                    Show(ops.back().Str, t, gs.Ctm);
                else if (op == "TJ" && !ops.empty() && ops.back().Is(pkArray)) {
                    // Numbers in a TJ array are thousandths of an em, subtracted from the
                    // position. For example, -250 at size 12 moves 3 units forward. Only Tm moves;
                    // the gap then reaches Glyph as geometry.
                    for (const auto& e : *ops.back().Arr) {
                        if (e.Is(pkStr))
                            Show(e.Str, t, gs.Ctm);
                        else if (e.Is(pkNum)) {
                            double tx = -e.Num / 1000 * t.Fs * t.Th;
                            t.Tm.e += tx * t.Tm.a;
                            t.Tm.f += tx * t.Tm.b;
                        }
                    }
                }
                break;
            case '\'':
            case '"':
                // Both quote operators move to the next line and show their last operand. The
                // double quote also sets Tw and Tc from its first two operands.
                if (op == "\"" && ops.size() >= 3 && ops[ops.size() - 3].Is(pkNum) &&
                    ops[ops.size() - 2].Is(pkNum)) {
                    t.Tw = ops[ops.size() - 3].Num;
                    t.Tc = ops[ops.size() - 2].Num;
                }
                t.Tlm = TMatrix{1, 0, 0, 1, 0, -t.TL}.Mul(t.Tlm);
                t.Tm = t.Tlm;
                if (!ops.empty() && ops.back().Is(pkStr)) Show(ops.back().Str, t, gs.Ctm);
                break;
            case 'q':
                // The save stack is capped at 256 entries, and further q operators are ignored.
                if (op == "q" && stack.size() < 256) stack.push_back(gs);
                break;
            case 'Q':
                if (op == "Q" && !stack.empty()) {
                    gs = stack.back();
                    stack.pop_back();
                }
                break;
            case 'c':
                // cm premultiplies onto the current matrix, so its numbers are in the current user
                // space.
                if (op == "cm" && Nums(ops, 6))
                    gs.Ctm =
                        TMatrix{N(ops, 6), N(ops, 5), N(ops, 4), N(ops, 3), N(ops, 2), N(ops, 1)}.Mul(gs.Ctm);
                break;
            case 'D':
                // Only Form XObjects given by reference are run. A form without its own resources
                // uses the caller's. It draws under its Matrix times the current matrix and starts
                // with fresh text state.
                if (op == "Do" && !ops.empty() && ops.back().Is(pkName)) {
                    const TPdfObj* ref = Resolve(xobjects).Get(ops.back().Str);
                    if (!ref || !ref->Is(pkRef)) break;
                    auto it = Objects.find(ref->Ref);
                    if (it == Objects.end() || !Get(it->second.Value, "Subtype").IsName("Form")) break;
                    if (std::find(active.begin(), active.end(), ref->Ref) != active.end()) break;
                    TMatrix m;
                    const TPdfObj& mat = Get(it->second.Value, "Matrix");
                    if (mat.Is(pkArray) && mat.Arr->size() == 6 && Nums(*mat.Arr, 6))
                        m = TMatrix{(*mat.Arr)[0].Num, (*mat.Arr)[1].Num, (*mat.Arr)[2].Num,
                                    (*mat.Arr)[3].Num, (*mat.Arr)[4].Num, (*mat.Arr)[5].Num};
                    const TPdfObj& res = Get(it->second.Value, "Resources");
                    std::string form = StreamData(it->second);
                    active.push_back(ref->Ref);
                    RunContent(form, res.Is(pkDict) ? res : resources, m.Mul(gs.Ctm), depth + 1, active);
                    active.pop_back();
                }
                break;
            default:
                break;
            }
            ops.clear();
        }
    }

    // ---- pages ----
    void CollectPages(const TPdfObj& node, std::vector<std::uint32_t>& pages,
                      std::unordered_set<std::uint32_t>& seen, int depth) {
        // Walks Kids recursively. The seen set is shared across calls, so a node reached twice is
        // taken once and cycles end, and the walk stops at depth 64. A node with a Kids array is
        // descended whatever its Type. A leaf counts as a page only when it has Contents.
        if (depth > 64 || OutOfTime()) return;
        const TPdfObj& kids = Get(node, "Kids");
        if (!kids.Is(pkArray)) return;
        for (const auto& k : *kids.Arr) {
            if (!k.Is(pkRef) || !seen.insert(k.Ref).second) continue;
            const TPdfObj& kid = Resolve(k);
            if (Get(kid, "Kids").Is(pkArray))
                CollectPages(kid, pages, seen, depth + 1);
            else if (Get(kid, "Contents").Kind != pkNull)
                pages.push_back(k.Ref);
        }
    }

    // Resources are inherited through Parent links, up to 32 levels. A page without any gives
    // NullObj, and its fonts are then unknown.
    const TPdfObj& PageResources(const TPdfObj& page) {
        const TPdfObj* cur = &page;
        for (int i = 0; i < 32 && cur->Kind == pkDict; ++i) {
            const TPdfObj& r = Get(*cur, "Resources");
            if (r.Is(pkDict)) return r;
            cur = &Get(*cur, "Parent");
        }
        return NullObj;
    }

    // A single stream or an array of streams is concatenated, with a newline after each, so that
    // tokens at the joins do not merge. Direct array elements that are not references are skipped.
    std::string PageContent(const TPdfObj& page) {
        std::string all;
        const TPdfObj* c = page.Get("Contents");
        if (!c) return all;
        auto addRef = [&](const TPdfObj& r) {
            if (!r.Is(pkRef)) return;
            auto it = Objects.find(r.Ref);
            if (it == Objects.end()) return;
            all += StreamData(it->second);
            all += '\n';
        };
        const TPdfObj& rc = Resolve(*c);
        if (c->Is(pkRef) && !rc.Is(pkArray))
            addRef(*c);
        else if (rc.Is(pkArray))
            for (const auto& e : *rc.Arr)
                addRef(e);
        return all;
    }

    void Run_() {
        // Scanning must come first, because the object streams are themselves objects that the
        // scan finds.
        ScanObjects();
        LoadObjectStreams();

        std::vector<std::uint32_t> pages;
        std::unordered_set<std::uint32_t> seen;
        std::vector<std::uint32_t> nums;
        for (const auto& [num, rec] : Objects)
            nums.push_back(num);
        std::sort(nums.begin(), nums.end());
        // Catalogs are visited in object-number order and share one seen set, so pages reached
        // from several catalogs, as in updated files, are collected once.
        for (std::uint32_t num : nums) {
            const TPdfObj& v = Objects[num].Value;
            if (Get(v, "Type").IsName("Catalog")) {
                const TPdfObj* root = v.Get("Pages");
                if (root && root->Is(pkRef) && seen.insert(root->Ref).second)
                    CollectPages(Resolve(*root), pages, seen, 0);
            }
        }
        // Without a usable page tree every page object found counts, in file order.
        if (pages.empty())
            for (std::uint32_t num : nums)
                if (Get(Objects[num].Value, "Type").IsName("Page")) pages.push_back(num);

        std::vector<std::uint32_t> active;
        for (std::uint32_t num : pages) {
            if (OutOfTime()) break;
            const TPdfObj& page = Objects[num].Value;
            std::string content = PageContent(page);
            // Clearing Run keeps a page's first glyph from being compared with the previous page's
            // last. The space emitted after each page keeps words on neighbouring pages apart.
            Run.Any = false;
            RunContent(content, PageResources(page), TMatrix{}, 0, active);
            Emit(u" ");
        }
        if (!pages.empty()) return;

        // No pages at all (a fragment or a badly damaged file): every stream that is neither a
        // font, an image nor a form is read as page content with every font of the file at hand.
        auto fonts = std::make_shared<TPdfDict>();
        // Gathers every font named in any Resources dictionary or Font entry into one dictionary.
        // When a name appears more than once, lookups through TPdfObj::Get use the first one
        // added.
        for (std::uint32_t num : nums) {
            const TPdfObj& fd = Get(Get(Objects[num].Value, "Resources"), "Font");
            const TPdfObj& own = Get(Objects[num].Value, "Font");
            for (const TPdfObj* d : {&fd, &own})
                if (d->Is(pkDict))
                    for (const auto& kv : *d->Dict)
                        fonts->push_back(kv);
        }
        TPdfObj fontRes;
        fontRes.Kind = pkDict;
        fontRes.Dict = fonts;
        TPdfObj res;
        res.Kind = pkDict;
        res.Dict = std::make_shared<TPdfDict>();
        res.Dict->emplace_back("Font", fontRes);
        for (std::uint32_t num : nums) {
            if (OutOfTime()) break;
            const TObjRec& rec = Objects[num];
            if (!rec.HasStream) continue;
            const TPdfObj& v = rec.Value;
            // Streams with a Type or Subtype are skipped, as are embedded font files, which carry
            // Length1. So are streams with no "BT" anywhere in them.
            if (v.Get("Type") || v.Get("Subtype") || v.Get("Length1")) continue;
            std::string content = StreamData(rec);
            if (content.find("BT") == std::string::npos) continue;
            Run.Any = false;
            RunContent(content, res, TMatrix{}, 0, active);
            Emit(u" ");
        }
    }
};

// The destructor is defaulted here, where TImpl is a complete type, because unique_ptr needs the
// complete type to destroy it.
TParser::TParser() : FImpl(std::make_unique<TImpl>()) {}
TParser::~TParser() = default;

// Data is only a view of Bytes, so the bytes must outlive the call. A stopped search returns empty
// even when some text was found. The mapping below expands ligatures and turns dashes and curly
// quotes into their plain forms, so that queries typed on a keyboard match.
std::u16string TParser::decodePDF(std::span<const std::uint8_t> Bytes) {
    TImpl& m = *FImpl;
    m.FStart = NowMs();
    m.Data = std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    // Inflating stops at the document size limit per stream and at a few times it for the whole
    // file, so a stream that expands without end costs a bounded, short time.
    m.Budget = MaxSizeDoc * 4;
    m.Run_();
    if (SearchStopped()) return {};

    std::u16string out;
    out.reserve(m.Out.size());
    for (char16_t c : m.Out) {
        switch (c) {
        case 0xFB00:
            out += u"ff";
            break;
        case 0xFB01:
            out += u"fi";
            break;
        case 0xFB02:
            out += u"fl";
            break;
        case 0xFB03:
            out += u"ffi";
            break;
        case 0xFB04:
            out += u"ffl";
            break;
        case 0xEA80:
            out += u'o';
            break;
        case 0x2013:
        case 0x2014:
            out += u'-';
            break;
        case 0x2018:
        case 0x2019:
        case 0x201A:
            out += u'\'';
            break;
        case 0x201C:
        case 0x201D:
        case 0x201E:
            out += u'"';
            break;
        default:
            out += c;
        }
    }
    // The spaces added after each page are trimmed from both ends.
    while (!out.empty() && out.back() == u' ')
        out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && out[lead] == u' ')
        ++lead;
    return out.substr(lead);
}

// Any exception thrown while parsing gives empty text.
std::u16string PdfTextFromBytes(std::span<const std::uint8_t> Bytes) {
    try {
        TParser P;
        return P.decodePDF(Bytes);
    } catch (...) {
        return {};
    }
}

// Reads the file with MaxSizeDoc as the limit passed to ReadFileBytes. A failed read or any
// exception gives empty text.
std::u16string PdfText(const std::u16string& Path) {
    try {
        std::vector<std::uint8_t> bytes;
        if (!TConvertTools::ReadFileBytes(Path, MaxSizeDoc, bytes)) return {};
        return PdfTextFromBytes(bytes);
    } catch (...) {
        return {};
    }
}

} // namespace kw
