// Word 97-2003 text extraction through the piece table.
#include "extract/WordText.h"
#include "extract/LittleEndian.h"

namespace kw {

namespace {

// The PlcPcd inside the Clx: skips the Prc blocks (type 1) and takes the Pcdt (type 2); when the
// structure does not hold, falls back to the first type-2 byte whose length fits the rest.
std::span<const std::uint8_t> FindPlcPcd(std::span<const std::uint8_t> clx) {
    std::size_t i = 0;
    while (i < clx.size() && clx[i] == 1)
        i += 3 + LeU16(clx, i + 1);
    if (i + 5 <= clx.size() && clx[i] == 2 && LeU32(clx, i + 1) <= clx.size() - (i + 5))
        return clx.subspan(i + 5, LeU32(clx, i + 1));
    std::size_t last = std::string::npos;
    for (std::size_t v = 0; v < clx.size(); ++v) {
        if (clx[v] != 2) continue;
        last = v;
        if (v + 5 <= clx.size() && LeU32(clx, v + 1) == clx.size() - (v + 5)) return clx.subspan(v + 5);
    }
    if (last == std::string::npos) return {};
    return clx.subspan(std::min(last + 5, clx.size()));
}

// Appends characters of the text stream as a reader sees them. A field is stored as begin mark,
// instruction ("HYPERLINK ...", "PAGEREF _Toc123"), separator, result, end mark; only the result
// is shown, so the instruction is dropped (with everything nested in it). Paragraph, cell and
// field-begin marks end a word; the other control codes carry no text.
class TDocTextSink {
public:
    explicit TDocTextSink(std::u16string& Text) : FText(Text) {}
    void Add(char16_t c) {
        switch (c) {
        case 0x13:
            if (Visible()) FText += u'\r';
            FFields.push_back(true);
            ++FInInstruction;
            return;
        case 0x14:
            if (!FFields.empty() && FFields.back()) {
                FFields.back() = false;
                --FInInstruction;
            }
            return;
        case 0x15:
            if (!FFields.empty()) {
                if (FFields.back()) --FInInstruction;
                FFields.pop_back();
            }
            return;
        default:
            break;
        }
        if (!Visible()) return;
        if (c >= 32)
            FText += c;
        else if (c == 13 || c == 7)
            FText += u'\r';
    }

private:
    // Shown unless some open field is still in its instruction.
    bool Visible() const { return FInInstruction == 0; }
    std::u16string& FText;
    std::vector<bool> FFields;      // open fields, innermost last: true while in the instruction
    std::size_t FInInstruction = 0; // how many of them are
};

} // namespace

TExtractText TDocParser::decodeDOC(const TExtractBudget& Budget) {
    TExtractText r;
    std::u16string& text = r.Text;
    if ((r.Status = Budget.Check()) != esOk) return r;
    r.Status = esNotThisFormat;
    if (!parse()) return r;
    int wdId = getStreamIdByName(u"WordDocument");
    if (wdId < 0) return r;
    r.Status = esDamaged;
    const std::vector<std::uint8_t> wd = getStreamById(wdId, false);
    const std::span<const std::uint8_t> w(wd);
    if (w.size() < 426) return r;

    const std::uint16_t flags = LeU16(w, 10);
    // Encrypted documents hold only cipher text in their pieces.
    if (flags & 0x0100) {
        r.Status = esEncrypted;
        return r;
    }
    const std::uint32_t fcClx = LeU32(w, 418), lcbClx = LeU32(w, 422);
    const std::uint64_t ccpText = LeU32(w, 76);
    std::uint64_t s = 0;
    for (int off = 80; off <= 104; off += 4)
        s += LeU32(w, off);
    const std::uint64_t lastCP = ccpText + s + (s ? 1 : 0);

    int tblId = getStreamIdByName((flags & 0x0200) ? u"1Table" : u"0Table");
    if (tblId < 0) return r;
    const std::vector<std::uint8_t> tbl = getStreamById(tblId, false);
    if (fcClx >= tbl.size()) return r;
    r.Status = esOk;
    auto clx = std::span<const std::uint8_t>(tbl).subspan(
        fcClx, std::min<std::uint64_t>(lcbClx, tbl.size() - fcClx));
    auto plc = FindPlcPcd(clx);

    // A PlcPcd of n pieces holds n + 1 character positions and n 8-byte descriptors.
    std::vector<std::uint32_t> cps;
    if (plc.size() >= 16 && (plc.size() - 4) % 12 == 0) {
        std::size_t n = (plc.size() - 4) / 12;
        for (std::size_t k = 0; k <= n; ++k)
            cps.push_back(LeU32(plc, 4 * k));
    } else {
        for (std::size_t k = 0; k + 4 <= plc.size(); k += 4) {
            if ((r.Status = Budget.Check()) != esOk) break;
            cps.push_back(LeU32(plc, k));
            if (cps.back() == lastCP) break;
        }
    }
    const std::size_t pcdStart = cps.size() * 4;
    TDocTextSink sink(text);
    for (std::size_t k = 0; k + 1 < cps.size() && r.Status == esOk; ++k) {
        if ((r.Status = Budget.Check()) != esOk) break;
        std::size_t d = pcdStart + 8 * k;
        if (d + 2 >= plc.size()) break;
        std::uint32_t fc = 0;
        for (int b = 0; b < 4 && d + 2 + b < plc.size(); ++b)
            fc |= std::uint32_t{plc[d + 2 + b]} << (8 * b);
        if (cps[k + 1] <= cps[k]) continue;
        std::uint64_t count = cps[k + 1] - cps[k];
        const bool compressed = fc & 0x40000000u;
        std::uint64_t off = fc & 0x3FFFFFFFu;
        if (compressed) {
            off /= 2;
            if (off >= w.size()) continue;
            count = std::min<std::uint64_t>(count, w.size() - off);
            for (std::uint64_t i = 0; i < count; ++i)
                sink.Add(TConvertTools::AnsiChar(w[off + i]));
        } else {
            if (off >= w.size()) continue;
            count = std::min<std::uint64_t>(count, (w.size() - off) / 2);
            for (std::uint64_t i = 0; i < count; ++i)
                sink.Add(static_cast<char16_t>(LeU16(w, off + 2 * i)));
        }
    }
    if (r.Status == esStopped) text.clear();
    return r;
}

TExtractText DocTextFromBytes(std::span<const std::uint8_t> Bytes, const TExtractBudget& Budget) {
    try {
        TDocParser P;
        P.load(Bytes);
        return P.decodeDOC(Budget);
    } catch (...) {
        return {{}, esDamaged};
    }
}

TExtractText DocText(const std::u16string& Path, const TExtractBudget& Budget) {
    try {
        if (const TExtractStatus st = Budget.Check(); st != esOk) return {{}, st};
        TDocParser P;
        if (!P.read(Path, Budget.MaxSizeDoc())) return {{}, esUnreadable};
        return P.decodeDOC(Budget);
    } catch (...) {
        return {{}, esUnreadable};
    }
}

} // namespace kw
