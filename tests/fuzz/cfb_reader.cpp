// libFuzzer harness: the compound-file reader parses arbitrary bytes and reads every stream of
// the directory it finds.
#include "extract/CfbReader.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {
class TFuzzReader : public kw::TCFB {
public:
    void Run(std::span<const std::uint8_t> b) {
        load(b);
        if (!parse()) return;
        for (const auto& e : Entries())
            getStreamById(e.Id, e.Type == 5);
        getStreamById(getStreamIdByName(u"WordDocument"), false);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzReader r;
    r.Run(std::span<const std::uint8_t>(data, size));
    return 0;
}
