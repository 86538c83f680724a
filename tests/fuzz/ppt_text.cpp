// libFuzzer harness: PowerPoint 97-2003 text over arbitrary bytes. Compound files are read as
// they are; other inputs become a minimal one whose "Current User" stream is the first 32 bytes
// and whose "PowerPoint Document" stream is the rest, so the edit chain, the persist directory
// and the record tree are reached directly.
#include "CfbWrap.h"
#include "extract/PowerPointText.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    if (kw::fuzz::IsCompoundFile(data, size)) {
        kw::PptTextFromBytes(in, kw::TExtractBudget::NoLimits());
        return 0;
    }
    const std::size_t user = std::min<std::size_t>(size, 32);
    const auto wrapped = kw::fuzz::WrapInCompoundFile(
        {{"Current User", in.first(user)}, {"PowerPoint Document", in.subspan(user)}});
    if (!wrapped.empty()) kw::PptTextFromBytes(wrapped, kw::TExtractBudget::NoLimits());
    return 0;
}
