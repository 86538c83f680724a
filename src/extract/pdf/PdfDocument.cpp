// The objects of one PDF file, its streams and its page tree.
#include "extract/pdf/PdfDocument.h"

#include "extract/pdf/PdfFilters.h"
#include "extract/pdf/PdfLexer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kw::pdf {

// The whole-file inflation allowance is four times the per-document size. Example: 10 MB allows 40
// MB in total. For very large limits it is capped at UINT64_MAX >> 1 so the multiplication cannot
// overflow.
TPdfDocument::TPdfDocument(std::string_view Data, const TExtractBudget& Budget)
    : FData(Data), FBudget(Budget) {
    // Inflating stops at the document size limit per stream and at a few times it for the whole
    // file, so a stream that expands without end costs a bounded, short time.
    const std::uint64_t maxDoc = Budget.MaxSizeDoc();
    FInflateLeft = maxDoc > (UINT64_MAX >> 3) ? UINT64_MAX >> 1 : maxDoc * 4;
}

// The objects are located first, from the cross-reference sections or else by scanning. Security
// comes next because object streams are decoded through StreamData, which decrypts. FSecurityReady
// lets a later scan index object streams on its own.
void TPdfDocument::Load() {
    if (!ReadXref()) ScanObjects();
    if (!OpenSecurity()) {
        Stop(esEncrypted);
        return;
    }
    FSecurityReady = true;
    if (FScanned) IndexObjectStreams();
}

// Returns true when the file names no encryption. It returns false only when the security handler
// refuses the encryption dictionary.
bool TPdfDocument::OpenSecurity() {
    // The newest trailer of the cross-reference sections; for a scanned file the last trailer that
    // names an encryption dictionary, in a classic trailer or in a cross-reference stream's
    // dictionary.
    TPdfObj trailer;
    if (FTrailer.Get("Encrypt")) trailer = FTrailer;
    if (trailer.Kind == pkNull && FScanned) {
        // Each "trailer" keyword is parsed, and a later one that names Encrypt replaces an earlier
        // one, so the last such trailer in the file is used.
        for (std::size_t p = 0; (p = FData.find("trailer", p)) != std::string_view::npos;) {
            p += 7;
            TPdfLexer lx(FData, p);
            TPdfObj d = lx.Read();
            if (d.Get("Encrypt")) trailer = std::move(d);
        }
        if (trailer.Kind == pkNull)
            for (std::uint32_t num : Numbers()) {
                const TPdfObjRec* rec = Find(num);
                if (!rec) continue;
                const TPdfObj& v = rec->Value;
                if (v.Get("Encrypt") && Get(v, "Type").IsName("XRef")) trailer = v;
            }
    }
    const TPdfObj* enc = trailer.Get("Encrypt");
    if (!enc) return true;
    // Remembered so that the encryption dictionary's own strings, which must stay as written, are
    // skipped when decrypting.
    if (enc->Is(pkRef)) FEncryptObj = enc->Ref;
    const TPdfObj& ids = Get(trailer, "ID");
    std::string fileId;
    // The first element of the ID array serves as the file identifier; it is empty when the array
    // is missing or its first element is not a string.
    if (ids.Is(pkArray) && !ids.Arr->empty() && Resolve((*ids.Arr)[0]).Is(pkStr))
        fileId = Resolve((*ids.Arr)[0]).Str;
    auto get = [this](const TPdfObj& d, std::string_view key) -> const TPdfObj& { return Get(d, key); };
    if (!FSecurity.Open(Resolve(*enc), fileId, get)) return false;
    FEncrypted = true;
    // Objects read before the key was known (the encryption dictionary's own values, or all of
    // them in a scanned file) are decrypted now; those read later as they are parsed.
    for (auto& [num, rec] : FObjects)
        if (num != FEncryptObj && !rec.InObjStm) DecryptStrings(rec.Value, num, rec.Gen, 0);
    return true;
}

// Only string values change; names, numbers and references stay as they are. The depth cap of 64
// bounds the recursion on deeply nested arrays and dictionaries.
void TPdfDocument::DecryptStrings(TPdfObj& O, std::uint32_t Num, std::uint16_t Gen, int Depth) {
    if (Depth > 64) return;
    switch (O.Kind) {
    case pkStr:
        O.Str = FSecurity.Decrypt(O.Str, Num, Gen, true);
        break;
    case pkArray:
        for (auto& e : *O.Arr)
            DecryptStrings(e, Num, Gen, Depth + 1);
        break;
    case pkDict:
        for (auto& [k, v] : *O.Dict)
            DecryptStrings(v, Num, Gen, Depth + 1);
        break;
    default:
        break;
    }
}

// A stop is sticky: once any reason is recorded, every later call returns true. Otherwise the
// budget is consulted only when the low 8 bits of the counter are zero, which is one call in 256.
bool TPdfDocument::OutOfTime() {
    if (FStopped != esOk) return true;
    if ((FTick++ & 255) != 0) return false; // the first call asks, then every 256th
    if (TExtractStatus why = FBudget.Check(); why != esOk) FStopped = why;
    return FStopped != esOk;
}

// The first reason recorded is kept and later ones are ignored.
void TPdfDocument::Stop(TExtractStatus Why) {
    if (FStopped == esOk) FStopped = Why;
}

// Precedence: an explicit stop, then a size overrun, then damage.
TExtractStatus TPdfDocument::Status() const {
    if (FStopped != esOk) return FStopped;
    if (FTooLarge) return esTooLarge;
    return FDamaged ? esDamaged : esOk;
}

namespace {

// Undoes the PNG row predictors of a cross-reference stream (one byte per sample).
bool UnPredict(std::string& Data, std::size_t Columns) {
    // Each row is one predictor-type byte followed by Columns bytes, and a trailing partial row is
    // dropped. prev starts as zeros, so the first row sees 0 above. The sum wraps modulo 256: with
    // up 250 and raw byte 10, type 2 gives 4.
    if (Columns == 0 || Columns > (1u << 16)) return false;
    const std::size_t row = Columns + 1;
    std::string out;
    out.reserve(Data.size() / row * Columns);
    std::string prev(Columns, '\0');
    for (std::size_t r = 0; r + row <= Data.size(); r += row) {
        const auto type = static_cast<std::uint8_t>(Data[r]);
        std::string cur = Data.substr(r + 1, Columns);
        for (std::size_t i = 0; i < Columns; ++i) {
            const int left = i ? static_cast<std::uint8_t>(cur[i - 1]) : 0;
            const int up = static_cast<std::uint8_t>(prev[i]);
            const int upLeft = i ? static_cast<std::uint8_t>(prev[i - 1]) : 0;
            int add = 0;
            switch (type) {
            case 0:
                break;
            case 1:
                add = left;
                break;
            case 2:
                add = up;
                break;
            case 3:
                add = (left + up) / 2;
                break;
            case 4: {
                const int pa = std::abs(up - upLeft), pb = std::abs(left - upLeft),
                          pc = std::abs(left + up - 2 * upLeft);
                // Paeth picks the neighbour nearest to left + up - upLeft, preferring left on ties
                // and then up. Example: left 10, up 20, upLeft 15 give pa 5, pb 5, pc 0, so upLeft
                // is chosen.
                add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                break;
            }
            default:
                return false;
            }
            cur[i] = static_cast<char>(static_cast<std::uint8_t>(cur[i]) + add);
        }
        out += cur;
        prev.swap(cur);
    }
    Data.swap(out);
    return true;
}

// Reads a non-negative integer token; false for anything else.
bool ReadCount(TPdfLexer& Lx, std::uint64_t Max, std::uint64_t& Out) {
    // A fractional number is truncated, so 3.7 reads as 3. A negative number, a number above Max,
    // or any other token fails.
    TPdfObj o = Lx.Read();
    if (!o.Is(pkNum) || o.Num < 0 || o.Num > static_cast<double>(Max)) return false;
    Out = static_cast<std::uint64_t>(o.Num);
    return true;
}

} // namespace

// Any damaged section returns false, which makes the caller scan the file instead. Success needs a
// Root in the newest trailer and at least one indexed object. At most 256 sections are followed.
bool TPdfDocument::ReadXref() {
    std::size_t sx = FData.rfind("startxref");
    if (sx == std::string_view::npos) return false;
    TPdfLexer lx(FData, sx + 9);
    std::uint64_t off = 0;
    if (!ReadCount(lx, FData.size(), off)) return false;
    // The newest section first; an older one only fills numbers the newer ones left out. Offsets
    // already visited end the chain, so a /Prev loop stops.
    std::vector<std::uint64_t> seen;
    bool first = true;
    while (seen.size() < 256) {
        if (OutOfTime()) return false;
        // An offset seen before ends the chain, so a /Prev that points back cannot loop.
        if (std::find(seen.begin(), seen.end(), off) != seen.end()) break;
        seen.push_back(off);
        TPdfObj trailer;
        TPdfLexer at(FData, static_cast<std::size_t>(off));
        at.SkipWs();
        if (at.StartsWith("xref")) {
            at.P += 4;
            if (!ReadXrefTable(at, trailer)) return false;
            // A hybrid file lists its compressed objects in a stream the table's trailer names.
            if (const TPdfObj* xs = trailer.Get("XRefStm"); xs && xs->Is(pkNum) && xs->Num >= 0) {
                TPdfObj ignored;
                // The stream's result and its trailer are discarded, and a failure here does not
                // fail the table.
                ReadXrefStream(static_cast<std::size_t>(xs->Num), ignored);
            }
        } else if (!ReadXrefStream(static_cast<std::size_t>(off), trailer))
            return false;
        // Only the newest section's trailer becomes the document trailer.
        if (first) FTrailer = trailer;
        first = false;
        const TPdfObj* prev = trailer.Get("Prev");
        if (!prev || !prev->Is(pkNum) || prev->Num < 0 || prev->Num >= static_cast<double>(FData.size()))
            break;
        off = static_cast<std::uint64_t>(prev->Num);
    }
    return FTrailer.Get("Root") && !FIndex.empty();
}

// Entries are gathered per section and then merged with emplace, so numbers already indexed from
// newer sections keep their locations. Within one section, the first entry for a number wins.
bool TPdfDocument::ReadXrefTable(TPdfLexer& Lx, TPdfObj& Trailer) {
    std::unordered_map<std::uint32_t, TObjLoc> section;
    for (;;) {
        if (OutOfTime()) return false;
        Lx.SkipWs();
        if (Lx.Eof()) return false;
        if (Lx.StartsWith("trailer")) {
            Lx.P += 7;
            Trailer = Lx.Read();
            break;
        }
        std::uint64_t start = 0, count = 0;
        // Each entry takes at least six bytes, which bounds the count by the bytes left.
        if (!ReadCount(Lx, 100000000, start) || !ReadCount(Lx, (FData.size() - Lx.P) / 6 + 1, count))
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t off = 0, gen = 0;
            if (!ReadCount(Lx, UINT32_MAX, off) || !ReadCount(Lx, 65535, gen)) return false;
            TPdfObj kind = Lx.Read();
            if (!kind.Is(pkOp) || (kind.Str != "n" && kind.Str != "f")) return false;
            // Free entries are left out: an older section's object of that number is harmless,
            // nothing current refers to it.
            if (kind.Str == "n" && off > 0 && off < FData.size() && start + i < 100000000)
                section.emplace(static_cast<std::uint32_t>(start + i),
                                TObjLoc{static_cast<std::size_t>(off), 0, false});
        }
    }
    if (!Trailer.Is(pkDict)) return false;
    for (const auto& [num, loc] : section)
        FIndex.emplace(num, loc);
    return true;
}

// The stream is parsed without lookups (Lookup false), so its Length must be direct or is found by
// searching for endstream.
bool TPdfDocument::ReadXrefStream(std::size_t Off, TPdfObj& Trailer) {
    TPdfObjRec rec;
    if (!ParseAt(Off, 0, rec, false, nullptr) || !rec.HasStream || !rec.Value.Get("Type") ||
        !rec.Value.Get("Type")->IsName("XRef"))
        return false;
    // Its dictionary holds only direct values; reading them directly keeps the stream from
    // asking for objects it is itself meant to locate.
    const TPdfObj& v = rec.Value;
    const TPdfObj* w = v.Get("W");
    if (!w || !w->Is(pkArray) || w->Arr->size() < 3) return false;
    std::size_t widths[3];
    std::size_t rowLen = 0;
    for (int i = 0; i < 3; ++i) {
        const TPdfObj& e = (*w->Arr)[static_cast<std::size_t>(i)];
        // Each field is read big-endian into 64 bits, so a width above 8 would overflow and is
        // refused.
        if (!e.Is(pkNum) || e.Num < 0 || e.Num > 8) return false;
        widths[i] = static_cast<std::size_t>(e.Num);
        rowLen += widths[i];
    }
    if (rowLen == 0) return false;
    std::string_view raw = FData.substr(rec.StreamOff, rec.StreamLen);
    std::string data(raw);
    const TPdfObj* filter = v.Get("Filter");
    if (filter) {
        const std::string name =
            filter->Is(pkName) ? filter->Str
            : filter->Is(pkArray) && filter->Arr->size() == 1 && (*filter->Arr)[0].Is(pkName)
                ? (*filter->Arr)[0].Str
                : std::string();
        std::string out;
        // Only a single filter, given as a name or a one-element array, is accepted.
        if (name.empty() || DecodeFilter(name, data, FBudget.MaxSizeDoc(), out) != frOk) return false;
        data.swap(out);
    }
    if (const TPdfObj* parms = v.Get("DecodeParms"); parms && parms->Is(pkDict)) {
        const TPdfObj* pred = parms->Get("Predictor");
        // Predictors of 10 and above are the PNG row predictors; any other predictor above 1 is
        // refused. Columns defaults to 1.
        if (pred && pred->Is(pkNum) && pred->Num >= 10) {
            const TPdfObj* cols = parms->Get("Columns");
            if (!UnPredict(
                    data, cols && cols->Is(pkNum) && cols->Num > 0 ? static_cast<std::size_t>(cols->Num) : 1))
                return false;
        } else if (pred && pred->Is(pkNum) && pred->Num > 1)
            return false;
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    if (const TPdfObj* index = v.Get("Index"); index && index->Is(pkArray)) {
        for (std::size_t i = 0; i + 1 < index->Arr->size(); i += 2) {
            const TPdfObj &a = (*index->Arr)[i], &b = (*index->Arr)[i + 1];
            if (!a.Is(pkNum) || !b.Is(pkNum) || a.Num < 0 || b.Num < 0 || a.Num > 1e8 || b.Num > 1e8)
                return false;
            ranges.emplace_back(static_cast<std::uint64_t>(a.Num), static_cast<std::uint64_t>(b.Num));
        }
    } else if (const TPdfObj* size = v.Get("Size");
               size && size->Is(pkNum) && size->Num >= 0 && size->Num <= 1e8)
        ranges.emplace_back(0, static_cast<std::uint64_t>(size->Num));
    std::size_t pos = 0;
    // A zero width yields the default, so the type defaults to 1. Example: widths [1,2,1] with row
    // bytes 01 00 0F 00 give type 1 at offset 15.
    auto field = [&](std::size_t width, std::uint64_t dflt) {
        if (width == 0) return dflt;
        std::uint64_t x = 0;
        for (std::size_t k = 0; k < width; ++k)
            x = (x << 8) | static_cast<std::uint8_t>(data[pos + k]);
        pos += width;
        return x;
    };
    std::unordered_map<std::uint32_t, TObjLoc> section;
    for (const auto& [start, count] : ranges)
        for (std::uint64_t i = 0; i < count && pos + rowLen <= data.size(); ++i) {
            const std::uint64_t type = field(widths[0], 1), a = field(widths[1], 0);
            // The third field is read only to advance to the next row.
            field(widths[2], 0);
            const std::uint64_t num = start + i;
            if (num >= 100000000) continue;
            if (type == 1 && a > 0 && a < FData.size())
                section.emplace(static_cast<std::uint32_t>(num),
                                TObjLoc{static_cast<std::size_t>(a), 0, false});
            else if (type == 2 && a < 100000000)
                section.emplace(static_cast<std::uint32_t>(num),
                                TObjLoc{0, static_cast<std::uint32_t>(a), true});
        }
    for (const auto& [num, loc] : section)
        FIndex.emplace(num, loc);
    // The stream's own dictionary serves as the trailer, supplying Root, Prev and Encrypt.
    Trailer = rec.Value;
    return true;
}

// With Lookup set, the header number must equal Num and an indirect Length may be resolved. End
// receives the position after the value, or after "endstream" for a stream.
bool TPdfDocument::ParseAt(std::size_t Off, std::uint32_t Num, TPdfObjRec& Rec, bool Lookup,
                           std::size_t* End) {
    const std::string_view Data = FData;
    if (Off >= Data.size()) return false;
    TPdfLexer lx(Data, Off);
    TPdfObj n = lx.Read(), g = lx.Read(), kw = lx.Read();
    // "n g obj" reads as a number followed by a reference-less number and the word.
    if (!n.Is(pkNum) || !g.Is(pkNum) || !kw.Is(pkOp) || kw.Str != "obj" || n.Num < 0 || g.Num < 0)
        return false;
    if (Lookup && n.Num != static_cast<double>(Num)) return false;
    Rec.Num = static_cast<std::uint32_t>(std::min(n.Num, 4294967295.0));
    Rec.Gen = static_cast<std::uint16_t>(std::min(g.Num, 65535.0));
    Rec.Value = lx.Read();
    if (End) *End = lx.P;
    lx.SkipWs();
    if (!lx.StartsWith("stream")) return true;
    std::size_t s = lx.P + 6;
    // The end of line after "stream" may be CRLF or LF, and it is skipped.
    if (s < Data.size() && Data[s] == '\r') ++s;
    if (s < Data.size() && Data[s] == '\n') ++s;
    std::size_t len = std::string_view::npos;
    if (const TPdfObj* l = Rec.Value.Get("Length")) {
        // An indirect length is looked up (a reference back to this object finds nothing); it
        // is trusted only when "endstream" follows where it says the data ends.
        const TPdfObj& lv = l->Is(pkRef) && Lookup ? Resolve(*l) : *l;
        // The declared length must fit in the bytes remaining after the data start, and
        // "endstream" must follow it.
        if (lv.Is(pkNum) && lv.Num >= 0 && lv.Num <= static_cast<double>(Data.size() - s)) {
            TPdfLexer chk(Data, s + static_cast<std::size_t>(lv.Num));
            chk.SkipWs();
            if (chk.StartsWith("endstream")) len = static_cast<std::size_t>(lv.Num);
        }
    }
    // Otherwise the data runs to the next "endstream", or to the end of the file, minus one
    // trailing line end.
    if (len == std::string_view::npos) {
        std::size_t end = Data.find("endstream", s);
        if (end == std::string_view::npos) end = Data.size();
        len = end - s;
        if (len && Data[s + len - 1] == '\n') --len;
        if (len && Data[s + len - 1] == '\r') --len;
    }
    Rec.HasStream = true;
    Rec.StreamOff = s;
    Rec.StreamLen = len;
    // Nine is the length of "endstream", so the scan resumes after it.
    if (End) *End = std::min(Data.size(), s + len + 9);
    return true;
}

// Finds each "obj" keyword and walks back over blank, digits, blank, digits to reach the "num gen"
// header. "endobj" fails because no blank precedes its "obj".
void TPdfDocument::ScanObjects() {
    FScanned = true;
    const std::string_view Data = FData;
    std::unordered_map<std::uint32_t, TPdfObjRec> found;
    std::unordered_map<std::uint32_t, std::size_t> offsets;
    std::size_t p = 0;
    while (p + 3 <= Data.size()) {
        if (OutOfTime()) break;
        std::size_t hit = Data.find("obj", p);
        if (hit == std::string_view::npos) break;
        p = hit + 3;
        // An "obj" followed by a regular character is part of a longer word, for example
        // "objects".
        if (p < Data.size() && IsRegular(static_cast<std::uint8_t>(Data[p]))) continue;
        // Back over "num gen ".
        std::size_t q = hit;
        auto back = [&](bool digits) {
            std::size_t n = 0;
            while (q > 0 && (digits ? (Data[q - 1] >= '0' && Data[q - 1] <= '9')
                                    : IsWhite(static_cast<std::uint8_t>(Data[q - 1])))) {
                --q;
                ++n;
            }
            return n;
        };
        if (!back(false) || !back(true) || !back(false) || !back(true)) continue;
        // Digits that directly follow a regular character, as in "x12 0 obj", are not a header.
        if (q > 0 && IsRegular(static_cast<std::uint8_t>(Data[q - 1]))) continue;
        TPdfObjRec rec;
        // Lengths are taken only when written directly: resolving one here would parse objects
        // the scan has not reached yet.
        std::size_t end = p;
        if (!ParseAt(q, 0, rec, false, &end) || rec.Num >= 100000000) continue;
        // Jumping past the parsed object keeps an "obj" inside its strings or stream data from
        // being read as a header.
        p = std::max(p, end);
        // A later definition of the same number overwrites an earlier one in both maps.
        offsets[rec.Num] = q;
        found[rec.Num] = std::move(rec);
    }
    // The scan replaces what the cross-reference sections said about objects not parsed yet; the
    // last definition in the file wins, as an incremental update intends.
    for (auto& [num, rec] : found) {
        // Objects already parsed are kept, so values handed out earlier stay valid.
        if (FObjects.count(num)) continue;
        FIndex[num] = TObjLoc{offsets[num], 0, false};
        if (rec.HasStream && rec.Value.Get("Type") && rec.Value.Get("Type")->IsName("ObjStm"))
            FObjStms.push_back(num);
        Keep(std::move(rec));
    }
    std::sort(FObjStms.begin(), FObjStms.end());
    // When called from Load before security is open, this is skipped and Load indexes the object
    // streams afterwards.
    if (FSecurityReady) IndexObjectStreams();
}

// Uses emplace, so a number the index already holds keeps its location. The list is swapped out,
// so each stream is indexed only once.
void TPdfDocument::IndexObjectStreams() {
    // Objects written directly in the file come before those in object streams.
    std::vector<std::uint32_t> stms;
    stms.swap(FObjStms);
    for (std::uint32_t num : stms) {
        if (OutOfTime()) return;
        const TObjStm* stm = ObjectStream(num);
        if (!stm) continue;
        for (const auto& [objNum, off] : stm->Offsets)
            FIndex.emplace(objNum, TObjLoc{0, num, true});
    }
}

// The entry is cached before decoding, so a nested request for the same stream gets the empty
// entry instead of decoding again. The header lists pairs of object number and offset relative to
// First; pairs whose offset falls past the data are dropped.
const TPdfDocument::TObjStm* TPdfDocument::ObjectStream(std::uint32_t Num) {
    if (auto it = FStreams.find(Num); it != FStreams.end()) return it->second.get();
    auto stm = std::make_unique<TObjStm>();
    // Stored even when unusable, so a damaged stream is decoded once.
    TObjStm* result = stm.get();
    FStreams.emplace(Num, std::move(stm));
    const TPdfObjRec* rec = Find(Num);
    if (!rec || !rec->HasStream) return result;
    const TPdfObj& nObj = Get(rec->Value, "N");
    const TPdfObj& firstObj = Get(rec->Value, "First");
    if (!nObj.Is(pkNum) || !firstObj.Is(pkNum) || firstObj.Num < 0) return result;
    result->Data = StreamData(*rec);
    std::string_view d(result->Data);
    auto first = static_cast<std::size_t>(std::min<double>(firstObj.Num, static_cast<double>(d.size())));
    TPdfLexer hdr(d.substr(0, first));
    for (double k = 0; k < nObj.Num && !hdr.Eof(); ++k) {
        TPdfObj a = hdr.Read(), b = hdr.Read();
        if (!a.Is(pkNum) || !b.Is(pkNum) || a.Num < 0 || b.Num < 0 || a.Num >= 1e8) break;
        // The offset is clamped to 1e15 before the size_t cast so the comparison cannot overflow.
        if (first + static_cast<std::size_t>(std::min(b.Num, 1e15)) < d.size())
            result->Offsets.emplace(static_cast<std::uint32_t>(a.Num),
                                    first + static_cast<std::size_t>(b.Num));
    }
    return result;
}

// An existing record for the number is kept and returned. Only a newly added, directly stored
// object is decrypted, which happens exactly once.
const TPdfObjRec* TPdfDocument::Keep(TPdfObjRec&& Rec) {
    const std::uint32_t num = Rec.Num;
    auto [it, added] = FObjects.emplace(num, std::move(Rec));
    if (added && FEncrypted && num != FEncryptObj && !it->second.InObjStm)
        DecryptStrings(it->second.Value, num, it->second.Gen, 0);
    return &it->second;
}

// FParsing holds the numbers being parsed, which stops an object from resolving itself (for
// example through its Length) and caps nesting at 32. A failed lookup triggers one scan and a
// second attempt against the rebuilt index; after a scan, a miss is final.
const TPdfObjRec* TPdfDocument::Find(std::uint32_t Num) {
    if (auto it = FObjects.find(Num); it != FObjects.end()) return &it->second;
    if (std::find(FParsing.begin(), FParsing.end(), Num) != FParsing.end() || FParsing.size() > 32)
        return nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto loc = FIndex.find(Num);
        if (loc != FIndex.end()) {
            FParsing.push_back(Num);
            TPdfObjRec rec;
            bool ok = false;
            if (loc->second.InStm) {
                const std::uint32_t stmNum = loc->second.Stm;
                // A stream listed as holding itself is skipped.
                if (const TObjStm* stm = stmNum != Num ? ObjectStream(stmNum) : nullptr)
                    if (auto o = stm->Offsets.find(Num); o != stm->Offsets.end()) {
                        TPdfLexer lx(stm->Data, o->second);
                        rec.Value = lx.Read();
                        rec.InObjStm = true;
                        rec.Num = Num;
                        ok = true;
                    }
            } else
                ok = ParseAt(loc->second.Off, Num, rec, true, nullptr);
            FParsing.pop_back();
            if (ok) return Keep(std::move(rec));
            // The object stream the sections named does not hold it: treat like a wrong offset.
        }
        if (FScanned) return nullptr;
        // A wrong offset or a number missing from the sections: they cannot be trusted, so the
        // objects are found by their headers instead.
        ScanObjects();
        if (auto it = FObjects.find(Num); it != FObjects.end()) return &it->second;
    }
    return nullptr;
}

// Merges indexed and parsed numbers, sorted and without duplicates.
std::vector<std::uint32_t> TPdfDocument::Numbers() const {
    std::vector<std::uint32_t> nums;
    nums.reserve(FIndex.size() + FObjects.size());
    for (const auto& [num, loc] : FIndex)
        nums.push_back(num);
    for (const auto& [num, rec] : FObjects)
        if (!FIndex.count(num)) nums.push_back(num);
    std::sort(nums.begin(), nums.end());
    return nums;
}

// Follows a chain of at most 8 references; a missing object, or a chain still ending in a
// reference, gives NullObj.
const TPdfObj& TPdfDocument::Resolve(const TPdfObj& o) {
    const TPdfObj* cur = &o;
    for (int i = 0; i < 8 && cur->Kind == pkRef; ++i) {
        const TPdfObjRec* rec = Find(cur->Ref);
        if (!rec) return NullObj;
        cur = &rec->Value;
    }
    return cur->Kind == pkRef ? NullObj : *cur;
}

const TPdfObj& TPdfDocument::Get(const TPdfObj& dict, std::string_view key) {
    const TPdfObj& d = Resolve(dict);
    const TPdfObj* v = d.Get(key);
    return v ? Resolve(*v) : NullObj;
}

// Records with their own Source came out of an object stream and are not decrypted again. Each
// filter's output is limited by the smallest of the document size, the remaining inflation
// allowance and Limit.
std::string TPdfDocument::StreamData(const TPdfObjRec& Rec, std::size_t Limit) {
    std::string out;
    if (!Rec.HasStream) return out;
    std::string_view src = Rec.Source ? std::string_view(*Rec.Source) : FData;
    if (Rec.StreamOff > src.size()) return out;
    std::string_view raw = src.substr(Rec.StreamOff, Rec.StreamLen);
    std::vector<std::string> filters;
    const TPdfObj& f = Get(Rec.Value, "Filter");
    if (f.Is(pkName))
        filters.push_back(f.Str);
    else if (f.Is(pkArray))
        for (const auto& e : *f.Arr)
            if (e.Is(pkName)) filters.push_back(e.Str);
    // Cross-reference streams are never encrypted; objects inside an object stream were decrypted
    // with it.
    if (FEncrypted && !Rec.Source && !Get(Rec.Value, "Type").IsName("XRef"))
        out = FSecurity.Decrypt(raw, Rec.Num, Rec.Gen, false);
    else
        out.assign(raw);
    for (const auto& name : filters) {
        if (name == "Crypt") continue; // the document's own crypt filter, applied above
        std::string next;
        const std::size_t lim = static_cast<std::size_t>(
            std::min<std::uint64_t>({FBudget.MaxSizeDoc(), FInflateLeft, static_cast<std::uint64_t>(Limit)}));
        switch (DecodeFilter(name, out, lim, next)) {
        case frOk:
            break;
        case frUnknown:
            return {}; // images and filters this reader does not know carry no text
        case frDamaged:
            // An exhausted inflation budget skips the rest of the file's streams, not its text.
            if (lim == 0)
                FTooLarge = true;
            else
                NoteDamage();
            return {};
        }
        // The allowance shrinks by each decoded output's size and is floored at zero.
        FInflateLeft -= std::min<std::uint64_t>(FInflateLeft, next.size());
        out.swap(next);
    }
    return out;
}

std::string TPdfDocument::StreamData(const TPdfObj& Ref, std::size_t Limit) {
    if (!Ref.Is(pkRef)) return {};
    const TPdfObjRec* rec = Find(Ref.Ref);
    return rec ? StreamData(*rec, Limit) : std::string();
}

// Seen stops cycles and duplicate pages. A node with a Kids array is descended into; any other
// node counts as a page only when it has Contents.
void TPdfDocument::CollectPages(const TPdfObj& Node, std::vector<std::uint32_t>& Pages,
                                std::unordered_map<std::uint32_t, bool>& Seen, int Depth) {
    if (Depth > 64 || OutOfTime()) return;
    const TPdfObj& kids = Get(Node, "Kids");
    if (!kids.Is(pkArray)) return;
    for (const auto& k : *kids.Arr) {
        if (!k.Is(pkRef) || !Seen.emplace(k.Ref, true).second) continue;
        const TPdfObj& kid = Resolve(k);
        if (Get(kid, "Kids").Is(pkArray))
            CollectPages(kid, Pages, Seen, Depth + 1);
        else if (Get(kid, "Contents").Kind != pkNull)
            Pages.push_back(k.Ref);
    }
}

// Fallbacks in order: the trailer's catalogue, then every object typed Catalog, then every object
// typed Page, in ascending number order.
std::vector<std::uint32_t> TPdfDocument::Pages() {
    std::vector<std::uint32_t> pages;
    std::unordered_map<std::uint32_t, bool> seen;
    auto fromCatalog = [&](const TPdfObj& catalog) {
        const TPdfObj* root = catalog.Get("Pages");
        if (root && root->Is(pkRef) && seen.emplace(root->Ref, true).second)
            CollectPages(Resolve(*root), pages, seen, 0);
    };
    if (const TPdfObj* root = FTrailer.Get("Root")) fromCatalog(Resolve(*root));
    if (!pages.empty()) return pages;
    // No page tree where the trailer says: every catalogue of the file, then every page object.
    if (!FScanned) ScanObjects();
    const std::vector<std::uint32_t> nums = Numbers();
    for (std::uint32_t num : nums) {
        const TPdfObjRec* rec = Find(num);
        if (rec && Get(rec->Value, "Type").IsName("Catalog")) fromCatalog(rec->Value);
    }
    if (pages.empty())
        for (std::uint32_t num : nums) {
            const TPdfObjRec* rec = Find(num);
            if (rec && Get(rec->Value, "Type").IsName("Page")) pages.push_back(num);
        }
    return pages;
}

// Resources are inherited, so Parent links are followed up to 32 levels until a dictionary is
// found.
const TPdfObj& TPdfDocument::PageResources(const TPdfObj& Page) {
    const TPdfObj* cur = &Page;
    for (int i = 0; i < 32 && cur->Kind == pkDict; ++i) {
        const TPdfObj& r = Get(*cur, "Resources");
        if (r.Is(pkDict)) return r;
        cur = &Get(*cur, "Parent");
    }
    return NullObj;
}

// Only referenced streams are read, either the one reference or each reference in an array. A
// newline after each stream keeps the last token of one from running into the first token of the
// next.
std::string TPdfDocument::PageContent(const TPdfObj& Page) {
    std::string all;
    const TPdfObj* c = Page.Get("Contents");
    if (!c) return all;
    auto addRef = [&](const TPdfObj& r) {
        if (!r.Is(pkRef) || !Find(r.Ref)) return;
        all += StreamData(r);
        all += '\n';
    };
    const TPdfObj& rc = Resolve(*c);
    if (c->Is(pkRef) && !rc.Is(pkArray))
        addRef(*c);
    else if (rc.Is(pkArray))
        for (const auto& e : *rc.Arr)
            addRef(e);
    return all;
}

} // namespace kw::pdf
