// PDF syntax: white space and comments, names with #xx escapes, literal and hexadecimal strings,
// numbers, references ("n g R"), arrays, dictionaries and bare operator words.
#include "extract/pdf/PdfLexer.h"

#include <cmath>
#include <memory>

namespace kw::pdf {

// Skips white space and comments together, so a comment between tokens acts like a blank. A
// comment runs up to a CR or LF but not through it, and the next pass of the loop skips that end
// of line as white space.
void TPdfLexer::SkipWs() {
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

// The first byte after white space picks the kind of object. A pkNull object comes back at the end
// of input, for the word "null", for a stray delimiter and past the depth limit. Every branch
// except the end of input consumes at least one byte.
TPdfObj TPdfLexer::Read(int depth) {
    SkipWs();
    TPdfObj o;
    if (Eof()) return o;
    auto c = static_cast<std::uint8_t>(D[P]);
    // Past 48 levels one byte is dropped and null returned, so deeply nested input cannot exhaust
    // the stack, and the caller's loop still advances.
    if (depth > 48) {
        ++P;
        return o;
    }
    if (c == '/') {
        ++P;
        o.Kind = pkName;
        while (P < D.size() && IsRegular(static_cast<std::uint8_t>(D[P]))) {
            // A #xx escape is decoded only when two hex digits follow; otherwise the '#' is kept
            // as a plain character. Example: "/A#20B" reads as the name "A B".
            if (D[P] == '#' && P + 2 < D.size() && Hex(D[P + 1]) >= 0 && Hex(D[P + 2]) >= 0) {
                o.Str += static_cast<char>(Hex(D[P + 1]) * 16 + Hex(D[P + 2]));
                P += 3;
            } else
                o.Str += D[P++];
        }
        return o;
    }
    if (c == '(') {
        ++P;
        o.Kind = pkStr;
        ReadLiteral(o.Str);
        return o;
    }
    // "<<" opens a dictionary; a single "<" opens a hexadecimal string.
    if (c == '<') {
        if (P + 1 < D.size() && D[P + 1] == '<') {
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
                // A key that is not a name is dropped, and reading goes on with the next token as
                // a possible key. The check on P guarantees progress even if Read consumed
                // nothing.
                TPdfObj k = Read(depth + 1);
                if (k.Kind != pkName) {
                    if (P == before) ++P;
                    continue;
                }
                TPdfObj v = Read(depth + 1);
                // Duplicate keys are all kept in file order, and TPdfObj::Get returns the first
                // one.
                o.Dict->emplace_back(std::move(k.Str), std::move(v));
            }
            return o;
        }
        ++P;
        o.Kind = pkStr;
        ReadHex(o.Str);
        return o;
    }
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
            // The check on P forces progress. An element that yields pkNull is still stored, so
            // positions in the array are kept.
            if (P == before) ++P;
            o.Arr->push_back(std::move(v));
            // Collecting stops after a million elements; P stays after the last element read.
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
            // The generation needs white space after it, and the "R" must end the word, so "12 0
            // RG" stays a number followed by more tokens.
            if (P > g && P < D.size() && IsWhite(static_cast<std::uint8_t>(D[P]))) {
                SkipWs();
                if (P < D.size() && D[P] == 'R' &&
                    (P + 1 >= D.size() || !IsRegular(static_cast<std::uint8_t>(D[P + 1])))) {
                    ++P;
                    o.Kind = pkRef;
                    // An object number outside the 32-bit range becomes reference 0. The
                    // generation is read but not kept.
                    o.Ref = o.Num >= 0 && o.Num < 4294967295.0 ? static_cast<std::uint32_t>(o.Num) : 0;
                    return o;
                }
            }
            P = save;
        }
        return o;
    }
    if (IsRegular(c)) {
        std::size_t start = P;
        while (P < D.size() && IsRegular(static_cast<std::uint8_t>(D[P])))
            ++P;
        std::string_view w = D.substr(start, P - start);
        // true and false become pkBool with Num 1 or 0. "null" stays pkNull, and any other bare
        // word is an operator.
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

// Every sign in a row is read, and each '-' flips the result, so "--5" reads as 5. Only the first
// dot counts: "1.2.3" gives 1.2 and stops at the second dot. Exponents are not read, and a digit
// run too long for a double gives 0.
double TPdfLexer::ReadNumber() {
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

void TPdfLexer::ReadHex(std::string& out) {
    // White space inside hexadecimal strings is allowed and skipped. Written in place: shown
    // strings of CID fonts are hexadecimal, so this runs for most of their text.
    std::size_t stop = D.find('>', P);
    if (stop == std::string_view::npos) stop = D.size();
    const std::size_t base = out.size();
    // Each pair of digits yields one byte, plus one for a trailing odd digit, so (stop - P) / 2 +
    // 1 bytes bound the output. The size is trimmed afterwards.
    out.resize(base + (stop - P) / 2 + 1);
    char* w = out.data() + base;
    int hi = -1;
    for (; P < stop; ++P) {
        const int h = Hex(static_cast<std::uint8_t>(D[P]));
        if (h < 0) continue;
        if (hi < 0)
            hi = h;
        else {
            *w++ = static_cast<char>(hi * 16 + h);
            hi = -1;
        }
    }
    // An odd final digit is padded with zero: "<ABC>" gives the bytes AB C0.
    if (hi >= 0) *w++ = static_cast<char>(hi * 16);
    out.resize(static_cast<std::size_t>(w - out.data()));
    // Steps over the closing '>' when one was found. Unterminated hex data runs to the end of the
    // buffer.
    if (P < D.size()) ++P;
}

// Unescaped parentheses must balance and are kept in the text. A string with no closing
// parenthesis takes everything up to the end of the data.
void TPdfLexer::ReadLiteral(std::string& out) {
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
            // A backslash before an end of line (CR, LF or CRLF) joins the lines and adds nothing.
            case '\r':
                if (P < D.size() && D[P] == '\n') ++P;
                continue;
            case '\n':
                continue;
            default:
                break;
            }
            // An octal escape has up to three digits and is cut to 8 bits. Example: "\501" is
            // 0x141, kept as 0x41.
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

} // namespace kw::pdf
