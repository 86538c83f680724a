// The content kinds and the extensions each covers.
#include "core/ContentKinds.h"

#include "core/CaseFolding.h"

namespace kw {

namespace {

using F = TSearchForm;

constexpr std::u16string_view ZipExts[] = {u"zip"};
constexpr std::u16string_view RarExts[] = {u"rar"};
constexpr std::u16string_view SevenZipExts[] = {u"7z"};
// Word, Excel and PowerPoint documents, old and new, with their macro and template forms, and RTF.
constexpr std::u16string_view OfficeExts[] = {u"doc", u"docx", u"xls", u"xlt",  u"xlsx", u"xlsm", u"xltx",
                                              u"ppt", u"pps",  u"pot", u"pptx", u"ppsx", u"potx", u"rtf"};
// OpenDocument text, sheets, presentations and drawings, and their templates.
constexpr std::u16string_view OpenDocumentExts[] = {u"odt", u"ods", u"odp", u"odg",
                                                    u"ott", u"ots", u"otp", u"otg"};
constexpr std::u16string_view PdfExts[] = {u"pdf"};
constexpr std::u16string_view EpubExts[] = {u"epub"};
// Saved e-mail and Outlook items.
constexpr std::u16string_view MailExts[] = {u"eml", u"msg"};

// Lookups walk this array in order, so an earlier kind wins a shared name or extension. The text
// kind lists no extensions, so it is found only by its name "txt". The fourth field is true only
// for the three archive kinds.
const TContentKind Kinds[] = {
    {sifZip, u"zip", &F::chkContentZip, true, ZipExts},
    {sifRar, u"rar", &F::chkContentRar, true, RarExts},
    {sif7z, u"7z", &F::chkContent7z, true, SevenZipExts},
    {sifDoc, u"doc", &F::chkContentDoc, false, OfficeExts},
    {sifOdt, u"odt", &F::chkContentOdt, false, OpenDocumentExts},
    {sifPdf, u"pdf", &F::chkContentPdf, false, PdfExts},
    {sifEpub, u"epub", &F::chkContentEpub, false, EpubExts},
    {sifMail, u"mail", &F::chkContentMail, false, MailExts},
    {sifText, u"txt", &F::chkContentTxt, false, {}},
};

// The comparison is case-insensitive through the program's own table, unit by unit, after a length
// check.
bool SameText(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (LowerChar(A[i]) != LowerChar(B[i])) return false;
    return true;
}

} // namespace

std::span<const TContentKind> ContentKinds() {
    return Kinds;
}

// Names are searched in a full pass before any extension, so a kind's name always wins over
// another kind's extension; e.g. "DOCX" finds the doc kind through its extension list.
const TContentKind* ContentKindNamed(std::u16string_view Word) {
    for (const TContentKind& k : Kinds)
        if (SameText(Word, k.Name)) return &k;
    for (const TContentKind& k : Kinds)
        for (std::u16string_view e : k.Extensions)
            if (SameText(Word, e)) return &k;
    return nullptr;
}

// Unlike ContentKindNamed, this compares exactly, so only lower-case extensions without a dot
// match: "pdf" finds the PDF kind, while "PDF" or ".pdf" finds nothing.
const TContentKind* ContentKindOfExtension(std::u16string_view Ext) {
    for (const TContentKind& k : Kinds)
        for (std::u16string_view e : k.Extensions)
            if (Ext == e) return &k;
    return nullptr;
}

// Form.*k.Box reads the form member named in each kind's entry, and the result is true as soon as
// one of them tests true.
bool AnyContentKind(const TSearchForm& Form) {
    for (const TContentKind& k : Kinds)
        if (Form.*k.Box) return true;
    return false;
}

} // namespace kw
