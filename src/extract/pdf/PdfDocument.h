// One PDF file as the extractor sees it: the numbered objects, located through the
// cross-reference sections (or by scanning the bytes when those are damaged) and parsed when first
// used, references resolved, streams decoded through their filters, the page tree, and the
// extraction budget that every loop polls.
#pragma once

#include "extract/ExtractBudget.h"
#include "extract/pdf/PdfLexer.h"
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

    // Locates the objects of the file. The cross-reference sections (tables and streams, the
    // newest first) give where each object lies; when they are missing or unreadable the file is
    // scanned for "n g obj" headers instead, so damaged files still give their objects. An
    // encrypted file is decrypted with the empty user password; when that is not the password the
    // work ends with esEncrypted.
    void Load();

    // The object, parsed on first use. An offset from the cross-reference sections that does not
    // lead to the object's header, or a number they do not list, makes the whole file be scanned
    // once. Null for an object that is not there, and for one asked for while it is being parsed
    // (a stream whose /Length refers to itself).
    const TPdfObjRec* Find(std::uint32_t Num);
    // Object numbers in increasing order.
    std::vector<std::uint32_t> Numbers() const;
    bool Empty() const { return FIndex.empty() && FObjects.empty(); }
    // Follows references (a bounded number of them); null object when one is dangling.
    const TPdfObj& Resolve(const TPdfObj& o);
    // Resolve(Resolve(dict)[key]).
    const TPdfObj& Get(const TPdfObj& dict, std::string_view key);
    // True when the objects were found by scanning the bytes (no usable cross-reference sections).
    bool Scanned() const { return FScanned; }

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
    const TPdfObj& PageResources(const TPdfObj& Page);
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
    // Where an object lies: at a file offset, or as an entry of an object stream.
    struct TObjLoc {
        std::size_t Off = 0;
        std::uint32_t Stm = 0;
        bool InStm = false;
    };
    // A decoded object stream and the offsets of its objects.
    struct TObjStm {
        std::string Data;
        std::unordered_map<std::uint32_t, std::size_t> Offsets;
    };

    // Reads the cross-reference sections from the last "startxref" back through /Prev; false when
    // there are none or they cannot be read, and the file must be scanned.
    bool ReadXref();
    bool ReadXrefTable(TPdfLexer& Lx, TPdfObj& Trailer);
    bool ReadXrefStream(std::size_t Off, TPdfObj& Trailer);
    // Parses "n g obj" at Off, its value and where its stream bytes lie; false when no such
    // header is there. With Lookup the header must carry Num and an indirect /Length is looked
    // up. End, when given, receives where the object ends.
    bool ParseAt(std::size_t Off, std::uint32_t Num, TPdfObjRec& Rec, bool Lookup, std::size_t* End);
    void ScanObjects();
    void IndexObjectStreams();
    const TObjStm* ObjectStream(std::uint32_t Num);
    // Keeps a parsed object, decrypting its strings when the file is encrypted; an object already
    // kept stays (references to it are held).
    const TPdfObjRec* Keep(TPdfObjRec&& Rec);
    // Sets up decryption when the trailer names an encryption dictionary; false when the file is
    // encrypted and cannot be opened.
    bool OpenSecurity();
    void DecryptStrings(TPdfObj& O, std::uint32_t Num, std::uint16_t Gen, int Depth);
    void CollectPages(const TPdfObj& Node, std::vector<std::uint32_t>& Pages,
                      std::unordered_map<std::uint32_t, bool>& Seen, int Depth);

    std::string_view FData;
    const TExtractBudget& FBudget;
    std::unordered_map<std::uint32_t, TObjLoc> FIndex;                    // where each object lies
    std::unordered_map<std::uint32_t, TPdfObjRec> FObjects;               // objects parsed so far
    std::unordered_map<std::uint32_t, std::unique_ptr<TObjStm>> FStreams; // object streams decoded so far
    std::vector<std::uint32_t> FParsing; // objects being parsed now, the innermost last
    std::vector<std::uint32_t> FObjStms; // object streams found by the scan, indexed once decryption is set
    TPdfObj FTrailer;                    // the newest trailer, when the cross-reference sections were read
    bool FScanned = false;
    bool FSecurityReady = false;    // decryption is set up (or not needed): objects parsed now are final
    std::uint64_t FInflateLeft = 0; // bytes left to inflate for the whole document
    TPdfSecurity FSecurity;
    bool FEncrypted = false;
    std::uint32_t FEncryptObj = 0; // the encryption dictionary's own object, never decrypted
    TExtractStatus FStopped = esOk;
    bool FDamaged = false;
    bool FTooLarge = false; // the document's inflation budget ran out
    unsigned FTick = 0;
};

} // namespace kw::pdf
