// One PDF file as the extractor sees it: the numbered objects found by scanning the bytes (and
// those inside object streams), references resolved, streams decoded through their filters, the
// page tree, and the extraction budget that every loop polls.
#pragma once

#include "extract/ExtractBudget.h"
#include "extract/pdf/PdfObjects.h"
#include "extract/pdf/PdfSecurity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kw::pdf {

class TPdfDocument {
public:
    TPdfDocument(std::string_view Data, const TExtractBudget& Budget);
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // Finds every object of the file. The file is scanned for "n g obj" headers rather than
    // trusting the cross-reference table, so damaged and incrementally updated files still give
    // their objects. An encrypted file is decrypted with the empty user password; when that is not
    // the password the work ends with esEncrypted.
    void Load();

    const TPdfObjRec* Find(std::uint32_t Num) const;
    // Object numbers in increasing order.
    std::vector<std::uint32_t> Numbers() const;
    bool Empty() const { return FObjects.empty(); }
    // Follows references (a bounded number of them); null object when one is dangling.
    const TPdfObj& Resolve(const TPdfObj& o) const;
    // Resolve(Resolve(dict)[key]).
    const TPdfObj& Get(const TPdfObj& dict, std::string_view key) const;

    // A stream decoded through its filters, at most Limit bytes; empty when a filter is unknown
    // or the data is damaged. Each stream decodes on its own, so one corrupt stream costs only its
    // own text.
    std::string StreamData(const TPdfObjRec& Rec, std::size_t Limit = SIZE_MAX);
    // The same for a reference to a stream object; empty for anything else.
    std::string StreamData(const TPdfObj& Ref, std::size_t Limit = SIZE_MAX);

    // Page objects in reading order: the page tree from the catalogue, or every object typed
    // /Page in file order when there is no usable tree.
    std::vector<std::uint32_t> Pages();
    // The resources a page uses, inherited from its ancestors when it has none of its own.
    const TPdfObj& PageResources(const TPdfObj& Page) const;
    // The page's content streams decoded and joined.
    std::string PageContent(const TPdfObj& Page);

    // True once the work must end: polled cheaply, the budget itself is asked every 256 calls.
    bool OutOfTime();
    // Ends the work with the reason given (the first reason is kept).
    void Stop(TExtractStatus Why);
    // Notes that part of the file could not be read (a corrupt stream, a missing object).
    void NoteDamage() { FDamaged = true; }
    // Why the extraction ended: the reason it was stopped, esTooLarge when the inflation budget
    // ran out, esDamaged, or esOk.
    TExtractStatus Status() const;
    const TExtractBudget& Budget() const { return FBudget; }

private:
    void ScanObjects();
    void LoadObjectStreams();
    // Sets up decryption when the trailer names an encryption dictionary; false when the file is
    // encrypted and cannot be opened.
    bool OpenSecurity();
    void DecryptStrings(TPdfObj& O, std::uint32_t Num, std::uint16_t Gen, int Depth);
    void CollectPages(const TPdfObj& Node, std::vector<std::uint32_t>& Pages,
                      std::unordered_map<std::uint32_t, bool>& Seen, int Depth);

    std::string_view FData;
    const TExtractBudget& FBudget;
    std::unordered_map<std::uint32_t, TPdfObjRec> FObjects;
    std::vector<std::unique_ptr<std::string>> FDecoded; // object stream contents
    std::uint64_t FInflateLeft = 0;                     // bytes left to inflate for the whole document
    TPdfSecurity FSecurity;
    bool FEncrypted = false;
    std::uint32_t FEncryptObj = 0; // the encryption dictionary's own object, never decrypted
    TExtractStatus FStopped = esOk;
    bool FDamaged = false;
    bool FTooLarge = false; // the document's inflation budget ran out
    unsigned FTick = 0;
};

} // namespace kw::pdf
