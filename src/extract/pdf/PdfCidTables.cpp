// The generated CID-to-Unicode tables of the four Adobe CJK collections.
#include "extract/pdf/PdfCidTables.h"

namespace kw::pdf {

namespace {
#include "extract/pdf/PdfCidTables.inc"
} // namespace

std::span<const std::uint16_t> CidToUnicodeTable(std::string_view Ordering) {
    if (Ordering == "GB1") return CidTableGB1;
    if (Ordering == "CNS1") return CidTableCNS1;
    if (Ordering == "Japan1") return CidTableJapan1;
    if (Ordering == "Korea1") return CidTableKorea1;
    return {};
}

} // namespace kw::pdf
