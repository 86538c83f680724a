// Character maps: "begincodespacerange", "beginbfchar" and "beginbfrange" sections.
#include "extract/pdf/PdfCMap.h"

#include "extract/pdf/PdfEncodings.h"
#include "extract/pdf/PdfLexer.h"

namespace kw::pdf {

// Operands pile up until an operator arrives. Only the end operators consume them, and every
// operator clears them, so a section's entries are the operands read between its begin and end
// operators.
void ParseCMap(std::string_view d, TCMap& f) {
    TPdfLexer lx(d);
    std::vector<TPdfObj> ops;
    enum { mNone, mChar, mRange, mSpace } mode = mNone;
    int guard = 0;
    // Ranges may overlap without end; real maps cover at most a few tens of thousands of codes.
    std::size_t work = 0;
    // This is 262144 range entries in total, shared by every bfrange section of the map.
    const std::size_t maxWork = 1 << 18;
    while (!lx.Eof() && ++guard < 2000000) {
        std::size_t before = lx.P;
        TPdfObj o = lx.Read();
        // A token the lexer cannot read would leave P in place, so one byte is skipped to keep the
        // loop moving. The guard above also caps the number of tokens.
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
            for (std::size_t i = 0; i + 1 < ops.size(); i += 2) {
                // A source code longer than four bytes would overflow the 32-bit code, so it is
                // skipped. Bytes are read big-endian, so <0102> is 0x0102.
                if (!ops[i].Is(pkStr) || ops[i].Str.size() > 4) continue;
                std::uint32_t code = 0;
                for (unsigned char ch : ops[i].Str)
                    code = code << 8 | ch;
                std::u16string dst;
                // A string destination is read as UTF-16BE, dropping an odd last byte. A name goes
                // through the glyph list, and any other kind maps the code to an empty string.
                if (ops[i + 1].Is(pkStr)) {
                    const std::string& s = ops[i + 1].Str;
                    for (std::size_t k = 0; k + 1 < s.size(); k += 2)
                        dst += static_cast<char16_t>((static_cast<unsigned char>(s[k]) << 8) |
                                                     static_cast<unsigned char>(s[k + 1]));
                } else if (ops[i + 1].Is(pkName))
                    dst = GlyphToUnicode(ops[i + 1].Str);
                // A later entry for the same code replaces the earlier one.
                f.ToUni[code] = dst;
            }
            mode = mNone;
        } else if (op == "endbfrange") {
            for (std::size_t i = 0; i + 2 < ops.size(); i += 3) {
                if (!ops[i].Is(pkStr) || !ops[i + 1].Is(pkStr) || ops[i].Str.size() > 4) continue;
                std::uint32_t lo = 0, hi = 0;
                for (unsigned char ch : ops[i].Str)
                    lo = lo << 8 | ch;
                for (unsigned char ch : ops[i + 1].Str)
                    hi = hi << 8 | ch;
                // Reversed ranges and ranges of more than 65536 codes are skipped.
                if (hi < lo || hi - lo > 65535) continue;
                if (ops[i + 2].Is(pkStr)) {
                    std::u16string base;
                    const std::string& s = ops[i + 2].Str;
                    for (std::size_t k = 0; k + 1 < s.size(); k += 2)
                        base += static_cast<char16_t>((static_cast<unsigned char>(s[k]) << 8) |
                                                      static_cast<unsigned char>(s[k + 1]));
                    if (base.empty()) continue;
                    // Each code adds its offset to the last UTF-16 unit: <20> <22> <0041> gives
                    // 0x20 "A", 0x21 "B" and 0x22 "C". No carry reaches earlier units.
                    for (std::uint32_t c = lo; c <= hi && ++work < maxWork; ++c) {
                        std::u16string dst = base;
                        dst.back() = static_cast<char16_t>(dst.back() + (c - lo));
                        f.ToUni[c] = std::move(dst);
                    }
                } else if (ops[i + 2].Is(pkArray)) {
                    const auto& arr = *ops[i + 2].Arr;
                    // An array destination gives one element per code and stops at the array's
                    // end. Elements that are not strings are skipped.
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
                // The byte length of a code space comes from its low bound and must be 1 to 4.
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
        ops.clear();
    }
}

} // namespace kw::pdf
