// The compatibility decompositions of the presentation forms, generated from UnicodeData.txt.
#include "extract/pdf/PdfPresentationForms.h"

#include <algorithm>
#include <iterator>

namespace kw::pdf {

namespace {

struct TPresentationForm {
    char16_t Form;
    const char16_t* Letters;
};

#include "extract/pdf/PdfPresentationForms.inc"

} // namespace

// Characters outside the presentation-form block return at once. The binary search relies on the
// table being sorted by Form, and Letters is appended up to its terminator.
bool AppendFoldedForm(char16_t C, std::u16string& Out) {
    if (C < 0xFB1D || C > 0xFEFF) return false;
    auto it = std::lower_bound(std::begin(PresentationForms), std::end(PresentationForms), C,
                               [](const TPresentationForm& f, char16_t v) { return f.Form < v; });
    if (it == std::end(PresentationForms) || it->Form != C) return false;
    Out += it->Letters;
    return true;
}

} // namespace kw::pdf
