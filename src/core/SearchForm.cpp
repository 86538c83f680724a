// Text form of the search form, for the console program's /NOSTART.
#include "core/SearchForm.h"

#include "core/FormFields.h"

namespace kw {

namespace {
// Joins the lines with a single "|" between them and none at either end, so {"a", "b"} gives
// "a|b", one line gives itself and an empty memo gives an empty value.
std::u16string Join(const std::vector<std::u16string>& Lines) {
    std::u16string out;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i) out += u'|';
        out += Lines[i];
    }
    return out;
}
std::u16string Bool(bool b) {
    return b ? u"1" : u"0";
}
} // namespace

// Walks FormFields() in table order and skips every field whose CommandName is empty, so the
// output order and membership come from the table alone.
std::vector<std::pair<std::string, std::u16string>> DescribeForm(const TSearchForm& f) {
    std::vector<std::pair<std::string, std::u16string>> out;
    for (const TFormField& field : FormFields()) {
        if (field.CommandName.empty()) continue;
        std::u16string value;
        switch (field.Kind) {
        case ffFlag:
            // A flag gives "1" or "0" unless the table supplies its own words.
            if (field.DescribeOn.empty())
                value = Bool(f.*(field.Flag));
            else
                value = f.*(field.Flag) ? field.DescribeOn : field.DescribeOff;
            break;
        case ffText:
        case ffNumber:
            // A number field is described as the text the user typed, not converted.
            value = f.*(field.Text);
            break;
        case ffLines:
            value = Join(f.*(field.Lines));
            break;
        case ffSizeMode:
            // Any choice other than scLarger and scEqual, including scSmaller, is described as
            // "smaller".
            value = f.*(field.Choice) == scLarger  ? u"larger"
                    : f.*(field.Choice) == scEqual ? u"equal"
                                                   : u"smaller";
            break;
        }
        out.emplace_back(field.CommandName, std::move(value));
    }
    return out;
}

} // namespace kw
