// Code page tables, generated from Python's codecs by tools/gen_code_pages.py.
#include "extract/CodePages.h"

namespace kw {

namespace {

struct TCodePage {
    int Number;
    char16_t High[128];
};

constexpr TCodePage CodePages[] = {
#include "extract/CodePages.inc"
};

} // namespace

const char16_t* CodePageHighHalf(int CodePage) {
    for (const TCodePage& page : CodePages)
        if (page.Number == CodePage) return page.High;
    return nullptr;
}

} // namespace kw
