// Font dictionaries: simple fonts (encodings, differences, the built-in encoding of an embedded
// Type 1 program, widths) and composite fonts (ToUnicode maps and CID widths).
#include "extract/pdf/PdfFonts.h"

#include "extract/ConvertTools.h"
#include "extract/pdf/PdfDocument.h"
#include "extract/pdf/PdfEncodings.h"
#include "extract/pdf/PdfLexer.h"

#include <algorithm>

namespace kw::pdf {

void TPdfFonts::ApplyBuiltInEncoding(const TPdfObj& fontDict, TPdfFont& f) {
    const TPdfObj& desc = FDoc.Get(fontDict, "FontDescriptor");
    const TPdfObj* ff = desc.Get("FontFile");
    if (!ff || !ff->Is(pkRef)) return;
    // The encoding sits in the clear-text head of a Type 1 program.
    std::string prog = FDoc.StreamData(*ff, 65536);
    std::string_view p(prog);
    if (auto e = p.find("eexec"); e != std::string_view::npos) p = p.substr(0, e);
    if (p.find("/Encoding StandardEncoding") != std::string_view::npos) {
        ApplyStandardEncoding(f.Enc);
        return;
    }
    std::size_t pos = 0;
    while ((pos = p.find("dup ", pos)) != std::string_view::npos) {
        pos += 4;
        TPdfLexer lx(p, pos);
        TPdfObj code = lx.Read(), name = lx.Read(), put = lx.Read();
        if (code.Is(pkNum) && name.Is(pkName) && put.Is(pkOp) && put.Str == "put" && code.Num >= 0 &&
            code.Num < 256)
            f.Enc[static_cast<std::size_t>(code.Num)] = GlyphToUnicode(name.Str);
    }
}

void TPdfFonts::Build(const TPdfObj& fontRef, TPdfFont& f) {
    const TPdfObj& fd = FDoc.Resolve(fontRef);
    const TPdfObj& subtype = FDoc.Get(fd, "Subtype");
    f.Composite = subtype.IsName("Type0");
    for (int c = 0; c < 256; ++c)
        f.Enc[c] = std::u16string(1, TConvertTools::AnsiChar(static_cast<std::uint8_t>(c)));

    if (const TPdfObj* tu = FDoc.Resolve(fontRef).Get("ToUnicode"); tu && tu->Is(pkRef))
        ParseCMap(FDoc.StreamData(*tu), f.Map);
    if (f.Composite) {
        const TPdfObj& desc = FDoc.Get(fd, "DescendantFonts");
        const TPdfObj& d0 = desc.Is(pkArray) && !desc.Arr->empty() ? FDoc.Resolve((*desc.Arr)[0]) : NullObj;
        if (const TPdfObj& dw = FDoc.Get(d0, "DW"); dw.Is(pkNum)) f.DefaultWidth = static_cast<float>(dw.Num);
        const TPdfObj& w = FDoc.Get(d0, "W");
        if (w.Is(pkArray)) {
            const auto& a = *w.Arr;
            std::size_t work = 0;
            const std::size_t maxWork = 1 << 18;
            for (std::size_t i = 0; i + 1 < a.size();) {
                const TPdfObj& first = FDoc.Resolve(a[i]);
                const TPdfObj& second = FDoc.Resolve(a[i + 1]);
                if (!first.Is(pkNum)) break;
                auto c0 = static_cast<std::uint32_t>(std::max(0.0, first.Num));
                if (second.Is(pkArray)) {
                    for (std::size_t k = 0; k < second.Arr->size() && k < 65536 && ++work < maxWork; ++k)
                        if ((*second.Arr)[k].Is(pkNum))
                            f.CidWidths[c0 + static_cast<std::uint32_t>(k)] =
                                static_cast<float>((*second.Arr)[k].Num);
                    i += 2;
                } else if (i + 2 < a.size() && second.Is(pkNum) && FDoc.Resolve(a[i + 2]).Is(pkNum)) {
                    auto c1 = static_cast<std::uint32_t>(std::max(0.0, second.Num));
                    for (std::uint32_t c = c0; c <= c1 && c - c0 < 65536 && ++work < maxWork; ++c)
                        f.CidWidths[c] = static_cast<float>(FDoc.Resolve(a[i + 2]).Num);
                    i += 3;
                } else
                    break;
            }
        }
        f.KnownWidths = true;
        return;
    }

    if (subtype.IsName("Type3")) {
        const TPdfObj& fm = FDoc.Get(fd, "FontMatrix");
        if (fm.Is(pkArray) && !fm.Arr->empty() && (*fm.Arr)[0].Is(pkNum)) f.Scale = (*fm.Arr)[0].Num;
    }
    const TPdfObj& enc = FDoc.Get(fd, "Encoding");
    const TPdfObj* base = enc.Is(pkName) ? &enc : nullptr;
    if (enc.Is(pkDict)) base = &FDoc.Get(enc, "BaseEncoding");
    if (!enc.Is(pkName) && !(base && base->Is(pkName))) ApplyBuiltInEncoding(fd, f);
    if (base && base->IsName("StandardEncoding")) ApplyStandardEncoding(f.Enc);
    const TPdfObj& diffs = FDoc.Get(enc, "Differences");
    if (diffs.Is(pkArray)) {
        long code = 0;
        for (const auto& e : *diffs.Arr) {
            if (e.Is(pkNum))
                code = static_cast<long>(e.Num);
            else if (e.Is(pkName)) {
                if (code >= 0 && code < 256) f.Enc[static_cast<std::size_t>(code)] = GlyphToUnicode(e.Str);
                ++code;
            }
        }
    }
    const TPdfObj& widths = FDoc.Get(fd, "Widths");
    const TPdfObj& fc = FDoc.Get(fd, "FirstChar");
    if (widths.Is(pkArray)) {
        double first = fc.Is(pkNum) ? fc.Num : 0;
        for (std::size_t k = 0; k < widths.Arr->size(); ++k) {
            double code = first + static_cast<double>(k);
            const TPdfObj& w = FDoc.Resolve((*widths.Arr)[k]);
            if (code >= 0 && code < 256 && w.Is(pkNum))
                f.Widths[static_cast<std::size_t>(code)] = static_cast<float>(w.Num);
        }
        f.KnownWidths = true;
    }
}

TPdfFont* TPdfFonts::For(const TPdfObj& ref) {
    if (ref.Is(pkRef)) {
        auto it = FFonts.find(ref.Ref);
        if (it != FFonts.end()) return it->second.get();
        auto f = std::make_unique<TPdfFont>();
        Build(ref, *f);
        return FFonts.emplace(ref.Ref, std::move(f)).first->second.get();
    }
    if (!ref.Is(pkDict)) return nullptr;
    auto f = std::make_unique<TPdfFont>();
    Build(ref, *f);
    FInlineFonts.push_back(std::move(f));
    return FInlineFonts.back().get();
}

} // namespace kw::pdf
