// The objects of one PDF file, its streams and its page tree.
#include "extract/pdf/PdfDocument.h"

#include "extract/pdf/PdfFilters.h"
#include "extract/pdf/PdfLexer.h"

#include <algorithm>
#include <utility>

namespace kw::pdf {

TPdfDocument::TPdfDocument(std::string_view Data, const TExtractBudget& Budget)
    : FData(Data), FBudget(Budget) {
    // Inflating stops at the document size limit per stream and at a few times it for the whole
    // file, so a stream that expands without end costs a bounded, short time.
    const std::uint64_t maxDoc = Budget.MaxSizeDoc();
    FInflateLeft = maxDoc > (UINT64_MAX >> 3) ? UINT64_MAX >> 1 : maxDoc * 4;
}

void TPdfDocument::Load() {
    ScanObjects();
    if (!OpenSecurity()) {
        Stop(esEncrypted);
        return;
    }
    LoadObjectStreams();
}

bool TPdfDocument::OpenSecurity() {
    // The last trailer that names an encryption dictionary, in a classic trailer or in a
    // cross-reference stream's dictionary.
    TPdfObj trailer;
    for (std::size_t p = 0; (p = FData.find("trailer", p)) != std::string_view::npos;) {
        p += 7;
        TPdfLexer lx(FData, p);
        TPdfObj d = lx.Read();
        if (d.Get("Encrypt")) trailer = std::move(d);
    }
    if (trailer.Kind == pkNull)
        for (std::uint32_t num : Numbers()) {
            const TPdfObj& v = FObjects[num].Value;
            if (v.Get("Encrypt") && Get(v, "Type").IsName("XRef")) trailer = v;
        }
    const TPdfObj* enc = trailer.Get("Encrypt");
    if (!enc) return true;
    if (enc->Is(pkRef)) FEncryptObj = enc->Ref;
    const TPdfObj& ids = Get(trailer, "ID");
    std::string fileId;
    if (ids.Is(pkArray) && !ids.Arr->empty() && Resolve((*ids.Arr)[0]).Is(pkStr))
        fileId = Resolve((*ids.Arr)[0]).Str;
    auto get = [this](const TPdfObj& d, std::string_view key) -> const TPdfObj& { return Get(d, key); };
    if (!FSecurity.Open(Resolve(*enc), fileId, get)) return false;
    FEncrypted = true;
    for (auto& [num, rec] : FObjects)
        if (num != FEncryptObj && !rec.InObjStm) DecryptStrings(rec.Value, num, rec.Gen, 0);
    return true;
}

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

bool TPdfDocument::OutOfTime() {
    if (FStopped != esOk) return true;
    if ((FTick++ & 255) != 0) return false; // the first call asks, then every 256th
    if (TExtractStatus why = FBudget.Check(); why != esOk) FStopped = why;
    return FStopped != esOk;
}

void TPdfDocument::Stop(TExtractStatus Why) {
    if (FStopped == esOk) FStopped = Why;
}

TExtractStatus TPdfDocument::Status() const {
    if (FStopped != esOk) return FStopped;
    if (FTooLarge) return esTooLarge;
    return FDamaged ? esDamaged : esOk;
}

void TPdfDocument::ScanObjects() {
    const std::string_view Data = FData;
    std::size_t p = 0;
    while (p + 3 <= Data.size()) {
        if (OutOfTime()) return;
        std::size_t hit = Data.find("obj", p);
        if (hit == std::string_view::npos) return;
        p = hit + 3;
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
        if (!back(false)) continue;
        std::size_t genEnd = q;
        if (!back(true)) continue;
        std::size_t genStart = q;
        if (!back(false)) continue;
        std::size_t numEnd = q;
        if (!back(true)) continue;
        if (q > 0 && IsRegular(static_cast<std::uint8_t>(Data[q - 1]))) continue;
        std::uint64_t num = 0;
        for (std::size_t i = q; i < numEnd && num < 100000000; ++i)
            num = num * 10 + static_cast<std::uint64_t>(Data[i] - '0');
        if (num >= 100000000) continue;
        std::uint32_t gen = 0;
        for (std::size_t i = genStart; i < genEnd && gen < 65536; ++i)
            gen = gen * 10 + static_cast<std::uint32_t>(Data[i] - '0');

        TPdfLexer lx(Data, p);
        TPdfObjRec rec;
        rec.Num = static_cast<std::uint32_t>(num);
        rec.Gen = static_cast<std::uint16_t>(std::min<std::uint32_t>(gen, 65535));
        rec.Value = lx.Read();
        lx.SkipWs();
        if (lx.StartsWith("stream")) {
            std::size_t s = lx.P + 6;
            if (s < Data.size() && Data[s] == '\r') ++s;
            if (s < Data.size() && Data[s] == '\n') ++s;
            std::size_t len = std::string_view::npos;
            if (const TPdfObj* l = rec.Value.Get("Length");
                l && l->Is(pkNum) && l->Num >= 0 && l->Num <= static_cast<double>(Data.size() - s)) {
                TPdfLexer chk(Data, s + static_cast<std::size_t>(l->Num));
                chk.SkipWs();
                if (chk.StartsWith("endstream")) len = static_cast<std::size_t>(l->Num);
            }
            std::size_t end;
            if (len == std::string_view::npos) {
                end = Data.find("endstream", s);
                if (end == std::string_view::npos) end = Data.size();
                len = end - s;
                if (len && Data[s + len - 1] == '\n') --len;
                if (len && Data[s + len - 1] == '\r') --len;
            } else
                end = s + len;
            rec.HasStream = true;
            rec.StreamOff = s;
            rec.StreamLen = len;
            p = std::min(Data.size(), end + 9);
        } else
            p = std::max(p, lx.P);
        FObjects[static_cast<std::uint32_t>(num)] = std::move(rec);
    }
}

const TPdfObjRec* TPdfDocument::Find(std::uint32_t Num) const {
    auto it = FObjects.find(Num);
    return it == FObjects.end() ? nullptr : &it->second;
}

std::vector<std::uint32_t> TPdfDocument::Numbers() const {
    std::vector<std::uint32_t> nums;
    nums.reserve(FObjects.size());
    for (const auto& [num, rec] : FObjects)
        nums.push_back(num);
    std::sort(nums.begin(), nums.end());
    return nums;
}

const TPdfObj& TPdfDocument::Resolve(const TPdfObj& o) const {
    const TPdfObj* cur = &o;
    for (int i = 0; i < 8 && cur->Kind == pkRef; ++i) {
        auto it = FObjects.find(cur->Ref);
        if (it == FObjects.end()) return NullObj;
        cur = &it->second.Value;
    }
    return cur->Kind == pkRef ? NullObj : *cur;
}

const TPdfObj& TPdfDocument::Get(const TPdfObj& dict, std::string_view key) const {
    const TPdfObj& d = Resolve(dict);
    const TPdfObj* v = d.Get(key);
    return v ? Resolve(*v) : NullObj;
}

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

void TPdfDocument::LoadObjectStreams() {
    std::vector<std::uint32_t> streams;
    for (const auto& [num, rec] : FObjects)
        if (rec.HasStream && Get(rec.Value, "Type").IsName("ObjStm")) streams.push_back(num);
    std::sort(streams.begin(), streams.end());
    for (std::uint32_t num : streams) {
        if (OutOfTime()) return;
        auto content = std::make_unique<std::string>(StreamData(FObjects[num]));
        const TPdfObj& nObj = Get(FObjects[num].Value, "N");
        const TPdfObj& firstObj = Get(FObjects[num].Value, "First");
        if (!nObj.Is(pkNum) || !firstObj.Is(pkNum) || firstObj.Num < 0) continue;
        std::string_view d(*content);
        auto first = static_cast<std::size_t>(std::min<double>(firstObj.Num, static_cast<double>(d.size())));
        TPdfLexer hdr(d.substr(0, first));
        std::vector<std::pair<std::uint32_t, std::size_t>> entries;
        for (double k = 0; k < nObj.Num && !hdr.Eof(); ++k) {
            TPdfObj a = hdr.Read(), b = hdr.Read();
            if (!a.Is(pkNum) || !b.Is(pkNum) || a.Num < 0 || b.Num < 0) break;
            entries.emplace_back(static_cast<std::uint32_t>(a.Num), static_cast<std::size_t>(b.Num));
        }
        for (const auto& [objNum, off] : entries) {
            if (FObjects.count(objNum) || first + off >= d.size()) continue;
            TPdfLexer lx(d, first + off);
            TPdfObjRec rec;
            rec.Value = lx.Read();
            rec.InObjStm = true;
            rec.Num = objNum;
            FObjects.emplace(objNum, std::move(rec));
        }
        FDecoded.push_back(std::move(content));
    }
}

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

std::vector<std::uint32_t> TPdfDocument::Pages() {
    std::vector<std::uint32_t> pages;
    std::unordered_map<std::uint32_t, bool> seen;
    const std::vector<std::uint32_t> nums = Numbers();
    for (std::uint32_t num : nums) {
        const TPdfObj& v = FObjects[num].Value;
        if (Get(v, "Type").IsName("Catalog")) {
            const TPdfObj* root = v.Get("Pages");
            if (root && root->Is(pkRef) && seen.emplace(root->Ref, true).second)
                CollectPages(Resolve(*root), pages, seen, 0);
        }
    }
    if (pages.empty())
        for (std::uint32_t num : nums)
            if (Get(FObjects[num].Value, "Type").IsName("Page")) pages.push_back(num);
    return pages;
}

const TPdfObj& TPdfDocument::PageResources(const TPdfObj& Page) const {
    const TPdfObj* cur = &Page;
    for (int i = 0; i < 32 && cur->Kind == pkDict; ++i) {
        const TPdfObj& r = Get(*cur, "Resources");
        if (r.Is(pkDict)) return r;
        cur = &Get(*cur, "Parent");
    }
    return NullObj;
}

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
