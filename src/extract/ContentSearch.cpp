// Content search dispatch: one file to the reader of its kind, within the budget the worker gives.
#include "extract/ContentSearch.h"

#include <algorithm>

#include "core/CaseFolding.h"
#include "core/ContentKinds.h"
#include "core/TextCompare.h"
#include "extract/ConvertTools.h"
#include "extract/ExcelText.h"
#include "extract/ExtensionLists.h"
#include "extract/MailText.h"
#include "extract/OutlookText.h"
#include "extract/PowerPointText.h"
#include "extract/RarReader.h"
#include "extract/RtfText.h"
#include "extract/TextFiles.h"
#include "extract/WordText.h"
#include "extract/ZipDocuments.h"
#include "extract/office/PresentationText.h"
#include "extract/office/SpreadsheetText.h"
#include "extract/pdf/PdfText.h"
#include "extract/sevenzip/SevenZipReader.h"
#include "matching/SearchEngine.h"

namespace kw {

namespace {

// std::to_string yields only ASCII digits, so each char widens to char16_t unchanged.
std::u16string Decimal(std::uint64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

using TExtractor = TExtractText (*)(const std::u16string&, const TExtractBudget&);
using TLister = TExtractNames (*)(const std::u16string&, const TExtractBudget&);

// The archives listed by name. Which extensions belong to which kind is the content kinds' table.
struct TArchiveLister {
    // The kind whose inner entry names are listed.
    TSearchInsideFile Kind;
    // Returns the entry names of the archive at a path, and the status it ended with.
    TLister Lister;
};
const TArchiveLister ArchiveListers[] = {
    {sifZip, &ZipEntryNames},
    {sifRar, &RarEntryNames},
    {sif7z, &SevenZipEntryNames},
};

// The reader of each document extension. A kind whose files carry attachments reads their names
// in the same pass, to be listed like the names inside an archive.
using TExtractorWithAttachments = TMsgContent (*)(const std::u16string&, const TExtractBudget&);
struct TDocumentReader {
    std::u16string_view Ext;
    TExtractor Extractor;
    // Set only for kinds whose files carry attachments; Extractor is then nullptr and is never
    // called.
    TExtractorWithAttachments WithAttachments = nullptr;
};
// Looked up by exact comparison, so an extension must arrive lower-cased and without the dot.
const TDocumentReader DocumentReaders[] = {
    {u"docx", &DocxText}, {u"doc", &DocText},   {u"xlsx", &XlsxText}, {u"xlsm", &XlsxText},
    {u"xltx", &XlsxText}, {u"xls", &XlsText},   {u"xlt", &XlsText},   {u"pptx", &PptxText},
    {u"ppsx", &PptxText}, {u"potx", &PptxText}, {u"ppt", &PptText},   {u"pps", &PptText},
    {u"pot", &PptText},   {u"rtf", &RtfText},   {u"eml", &EmlText},   {u"msg", nullptr, &MsgContent},
    {u"odt", &OdtText},   {u"ods", &OdtText},   {u"odp", &OdtText},   {u"odg", &OdtText},
    {u"ott", &OdtText},   {u"ots", &OdtText},   {u"otp", &OdtText},   {u"otg", &OdtText},
    {u"epub", &EpubText}, {u"pdf", &PdfText},
};

// Returns nullptr for a kind that has no lister, such as a document kind.
const TArchiveLister* ListerOf(TSearchInsideFile Kind) {
    for (const auto& a : ArchiveListers)
        if (a.Kind == Kind) return &a;
    return nullptr;
}

const TDocumentReader* ReaderOf(std::u16string_view Ext) {
    for (const auto& d : DocumentReaders)
        if (d.Ext == Ext) return &d;
    return nullptr;
}

// The hit of a document that matched, its line kept inside the page, slide or sheet it is on
// (a reader may run its units together without a line break): the unit is searched again on its
// own, and when the condition does not hold inside it (AND terms spread over units) the hit of the
// whole text stands.
void LocateDocumentHit(TSearchEngine& Engine, const TExtractText& Doc, TContentHit& Hit) {
    std::size_t offset = 0;
    if (!Engine.LocateHit(Doc.Text, Hit, offset)) return;
    // Finds the first unit that starts after the hit; the unit before it holds the hit. Units must
    // be sorted by Start. Example: units at 0, 500 and 900 with a hit at 620 give the unit 500 to
    // 900.
    const auto after = std::upper_bound(Doc.Units.begin(), Doc.Units.end(), offset,
                                        [](std::size_t v, const TTextUnit& u) { return v < u.Start; });
    // A hit before the first unit keeps the whole-text result and gets no place.
    if (after == Doc.Units.begin()) return;
    const std::size_t begin = std::min((after - 1)->Start, Doc.Text.size());
    // The last unit runs to the end of the text. max keeps end at or after begin.
    const std::size_t end = after == Doc.Units.end() ? Doc.Text.size() : std::max(begin, after->Start);
    TContentHit inUnit;
    std::size_t at = 0;
    if (Engine.LocateHit(std::u16string_view(Doc.Text).substr(begin, end - begin), inUnit, at))
        Hit = std::move(inUnit);
    // The place always comes from the offset in the whole text, even when the hit was taken from
    // inside the unit.
    SetHitPlace(Hit, Doc.Units, offset);
}

// Posts "Path => name" for every name that matches.
void PostInnerNames(IContentSearchHost& Host, const std::u16string& Path,
                    const std::vector<std::u16string>& Names, const TExtractBudget& Budget,
                    TExtractStatus& Status) {
    TSearchEngine& engine = Host.SearchEngine();
    TFoundItem item;
    // Fields shared by every result are set once; only InnerName changes per name.
    item.Kind = soFile;
    item.Path = std::u16string(TrimBlanks(Path));
    for (const auto& name : Names) {
        if (Budget.Stopped()) {
            Status = esStopped;
            break;
        }
        if (engine.Query(name) != Match_Search) continue;
        // Tested after every hit, so a long listing with few hits is not cut short needlessly.
        if (const TExtractStatus st = Budget.Check(); st != esOk) {
            Status = st;
            break;
        }
        item.InnerName = std::u16string(TrimBlanks(name));
        Host.PostResult(item);
    }
}

bool SearchArchive(IContentSearchHost& Host, const std::u16string& Path, TLister Lister,
                   const TExtractBudget& Budget, TExtractStatus& Status) {
    const std::uint64_t size = Host.FileSize(Path);
    // Skipped when the listing reports size 0 (file not found or empty) or a size above the
    // archive limit.
    if (size == 0 || size > Budget.MaxSizeZip()) return false;
    const TExtractNames names = Lister(Path, Budget);
    // The lister's status stands unless PostInnerNames ends on a stop or a budget limit.
    Status = names.Status;
    PostInnerNames(Host, Path, names.Names, Budget, Status);
    // Always false: matches are posted as inner names, never as the archive itself.
    return false;
}

} // namespace

bool SearchFileContent(IContentSearchHost& Host, const std::u16string& Path, const std::u16string& Ext,
                       TExtractStatus* Status, TContentHit* Hit) {
    TExtractStatus status = esOk;
    bool answer = false;
    // Any exception from a reader or the host ends as esUnreadable with no match.
    try {
        const TExtractBudget budget = Host.FileBudget();
        if (budget.Stopped()) {
            if (Status) *Status = esStopped;
            return false;
        }
        const TSearchInsideFiles kinds = Host.SearchInsideFiles();

        const TContentKind* kind = ContentKindOfExtension(Ext);
        // A kind counts only when the extension is known and the user has chosen that kind.
        const bool chosen = kind && kinds.Contains(kind->Kind);
        const TArchiveLister* archive = chosen ? ListerOf(kind->Kind) : nullptr;
        if (archive) {
            answer = SearchArchive(Host, Path, archive->Lister, budget, status);
        } else if (kinds.Contains(sifText) && ListContainsText(Host.SearchInsideFilesExts(), Ext)) {
            const std::uint64_t size = Host.FileSize(Path);
            if (size != 0 && size <= budget.MaxSizeDoc()) {
                const TTextFileMatch m =
                    SearchTextFile(Path, Host.SearchEngine(), budget, TextPieceBytes, Hit);
                answer = m.Match;
                status = m.Status;
            }
        } else {
            const TDocumentReader* doc = chosen ? ReaderOf(Ext) : nullptr;
            const std::uint64_t size = doc ? Host.FileSize(Path) : 0;
            if (doc && size != 0 && size <= budget.MaxSizeDoc()) {
                std::vector<std::u16string>& noHit = Host.NoHitSearchContent();
                // A document seen before with the same size and name and no hit is not read again.
                // Example key: "2048:report.doc".
                const std::u16string key = NoHitKey(size, Path);
                auto at = std::lower_bound(noHit.begin(), noHit.end(), key);
                // noHit stays sorted because each new key is inserted at its lower_bound position.
                if (at == noHit.end() || *at != key) {
                    const TMsgContent content = doc->WithAttachments
                                                    ? doc->WithAttachments(Path, budget)
                                                    : TMsgContent{doc->Extractor(Path, budget), {}};
                    const TExtractText& text = content.Text;
                    status = text.Status;
                    answer = Host.SearchEngine().Query(text.Text) == Match_Search;
                    // Only misses are cached, so a matching document is read again on every
                    // search.
                    if (!answer) noHit.insert(at, key);
                    if (answer && Hit) LocateDocumentHit(Host.SearchEngine(), text, *Hit);
                    // Attachment names are listed only when the reader ended OK or damaged and the
                    // search was not stopped. Their listing may overwrite status.
                    if (!content.Attachments.empty() && (status == esOk || status == esDamaged) &&
                        !budget.Stopped())
                        PostInnerNames(Host, Path, content.Attachments, budget, status);
                }
            }
        }
        // Progress counts are pushed at once only when the budget's FileSeconds() is above 1.
        if (budget.FileSeconds() > 1) Host.FlushProgress();
    } catch (...) {
        answer = false;
        status = esUnreadable;
    }
    if (Status) *Status = status;
    return answer;
}

bool HasContentReader(std::u16string_view Ext) {
    const TContentKind* kind = ContentKindOfExtension(Ext);
    // Covers archive listers and document readers only; text-file extensions from the user's list
    // are not included.
    return kind && (ListerOf(kind->Kind) || ReaderOf(Ext));
}

void SetHitPlace(TContentHit& Hit, const std::vector<TTextUnit>& Units, std::size_t Offset) {
    // Same search as in LocateDocumentHit. A hit before the first unit leaves Hit unchanged.
    const auto after = std::upper_bound(Units.begin(), Units.end(), Offset,
                                        [](std::size_t v, const TTextUnit& u) { return v < u.Start; });
    if (after == Units.begin()) return;
    const TTextUnit& unit = *(after - 1);
    Hit.Place = unit.Place;
    Hit.Number = unit.Number;
    Hit.PlaceName = unit.Name;
}

std::u16string NoHitKey(std::uint64_t Size, std::u16string_view Path) {
    // Both slash kinds end the folder part. Example: size 2048 and "C:\Docs\Report.DOC" give
    // "2048:report.doc".
    const size_t slash = Path.find_last_of(u"\\/");
    const std::u16string_view name = slash == std::u16string_view::npos ? Path : Path.substr(slash + 1);
    return Decimal(Size) + u":" + LowerCase(TrimBlanks(name));
}

} // namespace kw
