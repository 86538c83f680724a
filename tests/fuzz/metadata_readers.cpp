// libFuzzer harness: every metadata reader over arbitrary bytes. The first byte picks the reader
// (so that one corpus reaches all of them); the rest is the file. The ID3v2, EXIF and property-set
// span parsers are also fed the bytes directly.
#include "extract/ByteSource.h"
#include "extract/metadata/MetaDataReaders.h"
#include "extract/metadata/MetaDataSearch.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::u16string_view exts[] = {u"jpg", u"webp", u"mp3",  u"flac", u"wav", u"avi",
                                                   u"mp4", u"mkv",  u"webm", u"wmv",  u"doc"};
    if (size == 0) return 0;
    const auto ext = exts[data[0] % std::size(exts)];
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    // A small document limit, so that absurd sizes are refused quickly and the fuzzer stays fast.
    kw::TStopToken stop;
    kw::TSearchLimits limits;
    limits.MaxSizeDoc = 1 << 20;
    const kw::TExtractBudget budget(stop, limits, kw::SteadyClock(), kw::SteadyClock().TickCount());
    kw::TMemorySource src(file);
    const auto r = kw::ReadFileMetaData(src, ext, budget);
    kw::NameProperties(r.Entries);
    kw::ParseId3v2(file, budget);
    kw::ParseExif(file, budget);
    kw::ParseOlePropertySet(file, budget);
    return 0;
}
