// Stream filters: Flate through zlib, and the two ASCII encodings decoded here.
#include "extract/pdf/PdfFilters.h"

#include "extract/ConvertTools.h"
#include "extract/pdf/PdfLexer.h"

#include <cstdint>
#include <span>

namespace kw::pdf {

namespace {

// Characters that are not hex, such as whitespace, are skipped, and decoding stops at '>' or at
// limit. An odd final digit is never written, so "4 1 6>" gives only 0x41.
void AsciiHex(const std::string& in, std::size_t limit, std::string& out) {
    int hi = -1;
    for (char ch : in) {
        if (ch == '>' || out.size() >= limit) break;
        int h = Hex(static_cast<std::uint8_t>(ch));
        if (h < 0) continue;
        if (hi < 0)
            hi = h;
        else {
            out += static_cast<char>(hi * 16 + h);
            hi = -1;
        }
    }
}

void Ascii85(const std::string& in, std::size_t limit, std::string& out) {
    std::uint32_t acc = 0;
    int n = 0;
    // An optional "<~" prefix is skipped, and a '~' ends the data.
    std::size_t i = in.compare(0, 2, "<~") == 0 ? 2 : 0;
    for (; i < in.size() && out.size() < limit; ++i) {
        char ch = in[i];
        if (ch == '~') break;
        // 'z' means four zero bytes only between groups; inside a group it lies above 'u' and is
        // skipped.
        if (ch == 'z' && n == 0) {
            out.append(4, '\0');
            continue;
        }
        if (ch < '!' || ch > 'u') continue;
        acc = acc * 85 + static_cast<std::uint32_t>(ch - '!');
        if (++n == 5) {
            for (int k = 3; k >= 0; --k)
                out += static_cast<char>((acc >> (8 * k)) & 0xFF);
            acc = 0;
            n = 0;
        }
    }
    // A final group of n characters is padded with 'u' (84) up to five and yields n-1 bytes. So
    // "9jqo" gives three bytes, and a lone character gives none.
    if (n > 1) {
        for (int k = n; k < 5; ++k)
            acc = acc * 85 + 84;
        for (int k = 0; k < n - 1; ++k)
            out += static_cast<char>((acc >> (8 * (3 - k))) & 0xFF);
    }
}

} // namespace

// Out is cleared first, so a failure leaves it empty. Flate with Limit 0 is reported damaged. The
// ASCII decoders always report frOk, and any other name gives frUnknown.
TFilterResult DecodeFilter(std::string_view Name, const std::string& In, std::size_t Limit,
                           std::string& Out) {
    Out.clear();
    if (Name == "FlateDecode" || Name == "Fl") {
        if (Limit == 0) return frDamaged;
        auto bytes =
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(In.data()), In.size());
        return TConvertTools::gzuncompress(bytes, Limit, Out) ? frOk : frDamaged;
    }
    if (Name == "ASCIIHexDecode" || Name == "AHx") {
        AsciiHex(In, Limit, Out);
        return frOk;
    }
    if (Name == "ASCII85Decode" || Name == "A85") {
        Ascii85(In, Limit, Out);
        return frOk;
    }
    return frUnknown;
}

} // namespace kw::pdf
