// File metadata search for the file-system walker: which files take part, where their
// properties come from, and the two-pass decision (an ignore term in any value skips the file;
// otherwise the first value that matches a search term is reported as "path => value").
#pragma once

#include "extract/ExtractBudget.h"
#include "extract/metadata/MetaDataTypes.h"

#include <string>
#include <string_view>

namespace kw {

class TSearchEngine;

struct TMetaDataResult {
    TMetaDataEntries Entries;
    TExtractStatus Status = esOk;
};

// Where a file's properties come from. A source belongs to one worker and is used on that
// worker's thread only.
class IMetaDataSource {
public:
    virtual ~IMetaDataSource() = default;
    // The properties of the file as named text values in a stable order; never throws. Ext is the
    // lower-cased extension without the dot.
    virtual TMetaDataResult GetMetaData(const std::u16string& Path, std::u16string_view Ext,
                                        const TExtractBudget& Budget) = 0;
};

// Our own format readers over the file's bytes; the source on every platform without a
// property store, and the fallback of the Windows one.
class TReaderMetaDataSource final : public IMetaDataSource {
public:
    // ToLocal converts UTC file times to local time; null uses the C library's local time.
    explicit TReaderMetaDataSource(TFileTimeToLocal ToLocal = nullptr) : FToLocal(ToLocal) {}
    TMetaDataResult GetMetaData(const std::u16string& Path, std::u16string_view Ext,
                                const TExtractBudget& Budget) override;

private:
    TFileTimeToLocal FToLocal;
};

// Turns read properties into named text values, in the order given.
TMetaDataEntries NameProperties(const TPropEntries& Props, TFileTimeToLocal ToLocal = nullptr);

// The twelve extensions whose metadata is searched: mp3, wav, flac, mp4, avi, mkv, wmv, webp,
// webm, doc, jpg, jpeg (lower case, without the dot).
bool IsMetaDataExtension(std::u16string_view Ext);

enum TMetaDataDecision : std::uint8_t {
    mdNoDecision = 0, // go on with the content search
    mdMatched = 1,    // a value matched a search term: post the outcome's result, then next file
    mdIgnored = 2,    // a value matched an ignore term: skip the file
};

struct TMetaDataOutcome {
    TMetaDataDecision Decision = mdNoDecision;
    // On mdMatched: the trimmed file path and the matching value as it is shown (trimmed, control
    // characters turned into blanks). The walker posts them as one file result.
    std::u16string Path;
    std::u16string Value;
    std::u16string PropertyName;  // display name of the matching property
    TExtractStatus Status = esOk; // why reading stopped; esNotThisFormat for other extensions
};

// The metadata decision for one file that passed the worker's filters and did not match by
// name. Checks the stop token and both time limits before reading and before each value; never
// throws.
TMetaDataOutcome SearchMetaData(TSearchEngine& Engine, const std::u16string& Path, std::u16string_view Ext,
                                const TExtractBudget& Budget, IMetaDataSource& Source);

// The one-line text of a metadata hit: Trim(Path) + " => " + the shown value.
std::u16string MetaDataResultText(const TMetaDataOutcome& Outcome);

// A value as it is shown in a row or an export: control characters (line breaks in comments and
// lyrics) become blanks, and the ends are trimmed.
std::u16string ShownMetaDataValue(std::u16string_view Value);

} // namespace kw
