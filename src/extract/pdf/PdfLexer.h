// Tokenizer and object reader of PDF syntax over one span of bytes: file bodies, content streams,
// character maps and the clear-text part of Type 1 font programs all share it.
#pragma once

#include "extract/pdf/PdfObjects.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kw::pdf {

constexpr bool IsWhite(std::uint8_t c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
constexpr bool IsDelim(std::uint8_t c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}
constexpr bool IsRegular(std::uint8_t c) {
    return !IsWhite(c) && !IsDelim(c);
}
constexpr int Hex(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every step consumes at least one byte, so no input makes a loop over Read() spin.
class TPdfLexer {
public:
    explicit TPdfLexer(std::string_view d, std::size_t pos = 0) : D(d), P(pos) {}
    std::string_view D;
    std::size_t P;

    bool Eof() const { return P >= D.size(); }
    void SkipWs();
    bool StartsWith(std::string_view s) const { return D.substr(P, s.size()) == s; }
    // The next object; an operator (a bare word) comes back as pkOp. Nesting deeper than 48
    // levels is cut.
    TPdfObj Read(int depth = 0);

    // The bytes of a literal string whose "(" is already read, and of a hexadecimal string whose
    // "<" is, appended to out; P ends after the closing delimiter.
    void ReadLiteral(std::string& out);
    void ReadHex(std::string& out);

private:
    double ReadNumber();
};

} // namespace kw::pdf
