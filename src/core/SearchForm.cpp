// Text form of the search form, for the console program's /NOSTART.
#include "core/SearchForm.h"

namespace kw {

namespace {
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

std::vector<std::pair<std::string, std::u16string>> DescribeForm(const TSearchForm& f) {
    const char16_t* size = f.rdFileSearchBySize == scLarger  ? u"larger"
                           : f.rdFileSearchBySize == scEqual ? u"equal"
                                                             : u"smaller";
    return {
        {"search", Join(f.memSearch)},
        {"ignore", Join(f.memIgnore)},
        {"from", Join(f.memSources)},
        {"not", Join(f.memExclude)},
        {"files", Bool(f.chkFiles)},
        {"folders", Bool(f.chkFolders)},
        {"keys", Bool(f.chkKeys)},
        {"entries", Bool(f.chkEntries)},
        {"entry_name", Bool(f.chkEntryName)},
        {"entry_value", Bool(f.chkEntryValue)},
        {"entry_type", Bool(f.chkEntryType)},
        {"logic", f.rdLogicOr ? u"or" : u"and"},
        {"proximity", Bool(f.chkProximity)},
        {"proximity_words", f.edtProximity},
        {"ignore_special_chars", Bool(f.chkIgnoreSpecialChars)},
        {"ignore_accents", Bool(f.chkIgnoreAccents)},
        {"lemmatize", Bool(f.chkLemmatize)},
        {"metadata", Bool(f.chkMetaData)},
        {"by_name", Bool(f.chkSearchByFilename)},
        {"depth", f.edtSourceDepth},
        {"size_filter", Bool(f.chkFileSearchBySize)},
        {"size_mode", size},
        {"size", f.edtFileSize},
        {"ext_filter", Bool(f.chkFileExt)},
        {"ext", f.edtFileExt},
        {"by_content", Bool(f.chkSearchByContent)},
        {"in_zip", Bool(f.chkContentZip)},
        {"in_rar", Bool(f.chkContentRar)},
        {"in_doc", Bool(f.chkContentDoc)},
        {"in_odt", Bool(f.chkContentOdt)},
        {"in_pdf", Bool(f.chkContentPdf)},
        {"in_epub", Bool(f.chkContentEpub)},
        {"in_txt", Bool(f.chkContentTxt)},
        {"text_exts", f.edtTextFileExts},
        {"timeout", f.edtMaxSeconds},
        {"max", f.edtMaxResults},
        {"per_file_seconds", f.edtMaxTimePerFile},
        {"max_doc_size", f.edtMaxSizeDoc},
        {"max_zip_size", f.edtMaxSizeZip},
        {"hide_write_protected", Bool(f.chkHideBadRegHits)},
    };
}

} // namespace kw
