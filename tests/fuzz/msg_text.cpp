// libFuzzer harness: Outlook items over arbitrary bytes. Compound files are read as items; other
// inputs go to the compressed-RTF decoder and, when it gives anything, to the RTF reader, as an
// item's only body would.
#include "CfbWrap.h"
#include "extract/OutlookText.h"
#include "extract/RtfText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    if (kw::fuzz::IsCompoundFile(data, size)) {
        kw::MsgContentFromBytes(in, kw::TExtractBudget::NoLimits());
        return 0;
    }
    std::string rtf;
    kw::DecompressRtf(in, rtf, kw::TExtractBudget::NoLimits());
    if (!rtf.empty())
        kw::RtfTextFromBytes(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()),
            kw::TExtractBudget::NoLimits());
    return 0;
}
