// File metadata search: the extensions that take part, the portable source, and the two passes.
#include "extract/metadata/MetaDataSearch.h"

#include "core/TextCompare.h"
#include "extract/ByteSource.h"
#include "extract/metadata/MetaDataReaders.h"
#include "extract/metadata/PropertyNames.h"
#include "matching/SearchEngine.h"

namespace kw {

// Compares exactly, so the caller must pass the extension lower-cased and without the dot; "JPG"
// or ".jpg" gives false and the file takes no part.
bool IsMetaDataExtension(std::u16string_view Ext) {
    static constexpr std::u16string_view exts[] = {u"mp3", u"wav",  u"flac", u"mp4", u"avi", u"mkv",
                                                   u"wmv", u"webp", u"webm", u"doc", u"jpg", u"jpeg"};
    for (auto e : exts)
        if (Ext == e) return true;
    return false;
}

// Gives one entry per property, in the order the reader produced them; duplicate keys are not
// merged, so two authors give two "Author" entries.
TMetaDataEntries NameProperties(const TPropEntries& Props, TFileTimeToLocal ToLocal) {
    TMetaDataEntries out;
    out.reserve(Props.size());
    for (const auto& p : Props)
        out.push_back({PropertyName(p.Key), PropValueToText(p.Value, ToLocal)});
    return out;
}

// A file that cannot be opened gives esUnreadable with no entries. An exception from opening,
// reading or naming gives esDamaged, also with no entries, because Entries is only assigned at the
// end. A reader's own status passes through next to whatever entries it did find, so esDamaged can
// come with values.
TMetaDataResult TReaderMetaDataSource::GetMetaData(const std::u16string& Path, std::u16string_view Ext,
                                                   const TExtractBudget& Budget) {
    TMetaDataResult r;
    try {
        TFileSource src(Path);
        if (!src.Ok()) {
            r.Status = esUnreadable;
            return r;
        }
        auto props = ReadFileMetaData(src, Ext, Budget);
        r.Status = props.Status;
        r.Entries = NameProperties(props.Entries, FToLocal);
    } catch (...) {
        r.Status = esDamaged;
    }
    return r;
}

// Turns C0 controls, DEL, C1 controls (0x80 to 0x9F) and the two Unicode line and paragraph
// separators into blanks. It trims a second time because a control at an end becomes a blank
// there: "Abc\x85" becomes "Abc " and then "Abc".
std::u16string ShownMetaDataValue(std::u16string_view Value) {
    std::u16string s(TrimBlanks(Value));
    for (auto& c : s)
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) c = u' ';
    return std::u16string(TrimBlanks(s));
}

std::u16string MetaDataResultText(const TMetaDataOutcome& Outcome) {
    return std::u16string(TrimBlanks(Outcome.Path)) + u" => " + Outcome.Value;
}

// Both passes walk the same entries. The ignore pass finishes first, so an ignore term in the last
// value beats a search term in the first. After an ignore or a match, Status still holds the
// reader's status.
TMetaDataOutcome SearchMetaData(TSearchEngine& Engine, const std::u16string& Path, std::u16string_view Ext,
                                const TExtractBudget& Budget, IMetaDataSource& Source) {
    TMetaDataOutcome out;
    if (!IsMetaDataExtension(Ext)) {
        out.Status = esNotThisFormat;
        return out;
    }
    try {
        // Stops before any file is opened when the stop token or a time limit has already fired.
        if ((out.Status = Budget.Check()) != esOk) return out;
        const TMetaDataResult md = Source.GetMetaData(Path, Ext, Budget);
        out.Status = md.Status;
        // An ignore term anywhere rules the file out, whatever comes before it.
        for (const auto& e : md.Entries) {
            if (const auto st = Budget.Check(); st != esOk) {
                out.Status = st;
                return out;
            }
            if (Engine.Query(e.value) == Match_Ignore) {
                out.Decision = mdIgnored;
                return out;
            }
        }
        for (const auto& e : md.Entries) {
            if (const auto st = Budget.Check(); st != esOk) {
                out.Status = st;
                return out;
            }
            if (Engine.Query(e.value) == Match_Search) {
                out.Decision = mdMatched;
                out.Path = std::u16string(TrimBlanks(Path));
                out.Value = ShownMetaDataValue(e.value);
                out.PropertyName = e.key;
                return out;
            }
        }
    } catch (...) {
        // Resets the whole outcome, so a decision or path set before the exception is never
        // reported.
        out = TMetaDataOutcome{};
        out.Status = esDamaged;
    }
    return out;
}

} // namespace kw
