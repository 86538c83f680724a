// libFuzzer harness: Excel 97-2003 text over arbitrary bytes. Compound files are read as they
// are; other inputs become the "Workbook" stream of a minimal one, so the record reader is
// reached directly.
#include "CfbWrap.h"
#include "extract/ExcelText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    if (kw::fuzz::IsCompoundFile(data, size)) {
        kw::XlsTextFromBytes(in, kw::TExtractBudget::NoLimits());
        return 0;
    }
    const auto wrapped = kw::fuzz::WrapInCompoundFile({{"Workbook", in}});
    if (!wrapped.empty()) kw::XlsTextFromBytes(wrapped, kw::TExtractBudget::NoLimits());
    return 0;
}
