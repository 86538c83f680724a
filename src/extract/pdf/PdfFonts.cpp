// Font dictionaries: simple fonts (encodings, differences, the built-in encoding of an embedded
// Type 1 program, widths) and composite fonts (ToUnicode maps and CID widths).
#include "extract/pdf/PdfFonts.h"

#include "extract/ConvertTools.h"
#include "extract/pdf/PdfCidTables.h"
#include "extract/pdf/PdfDocument.h"
#include "extract/pdf/PdfEncodings.h"
#include "extract/pdf/PdfFontPrograms.h"
#include "extract/pdf/PdfLexer.h"

#include <algorithm>

namespace kw::pdf {

void TPdfFonts::ApplyBuiltInEncoding(const TPdfObj& fontDict, TPdfFont& f) {
    const TPdfObj& desc = FDoc.Get(fontDict, "FontDescriptor");
    if (const TPdfObj* ff3 = desc.Get("FontFile3"); ff3 && ff3->Is(pkRef)) {
        // A compact font's encoding maps codes to glyphs, and its charset names the glyphs.
        TCffInfo cff;
        if (!ReadCff(FDoc.StreamData(*ff3, 4 << 20), cff) || cff.CidKeyed) return;
        if (cff.StandardEncoding) {
            ApplyStandardEncoding(f.Enc);
            return;
        }
        for (int code = 0; code < 256; ++code) {
            const int g = cff.CodeGlyph[static_cast<std::size_t>(code)];
            if (g > 0 && static_cast<std::size_t>(g) < cff.GlyphNames.size()) {
                std::u16string u = GlyphToUnicode(cff.GlyphNames[static_cast<std::size_t>(g)]);
                if (!u.empty()) f.Enc[static_cast<std::size_t>(code)] = std::move(u);
            }
        }
        return;
    }
    if (const TPdfObj* ff2 = desc.Get("FontFile2"); ff2 && ff2->Is(pkRef)) {
        // A TrueType font without an encoding: its symbol (or Macintosh) cmap picks a glyph per
        // code, and the glyph's post-table name or its Unicode cmap entry says what it is.
        const std::string prog = FDoc.StreamData(*ff2, 16 << 20);
        const std::array<int, 256> glyphs = TrueTypeCodeGlyphs(prog);
        const std::vector<std::string> names = TrueTypeGlyphNames(prog);
        std::unordered_map<std::uint32_t, std::uint32_t> unicodes;
        bool unicodesRead = false;
        for (std::size_t code = 0; code < 256; ++code) {
            const int g = glyphs[code];
            if (g <= 0) continue;
            std::u16string u;
            if (static_cast<std::size_t>(g) < names.size())
                u = GlyphToUnicode(names[static_cast<std::size_t>(g)]);
            if (u.empty()) {
                if (!unicodesRead) unicodes = TrueTypeGlyphUnicodes(prog);
                unicodesRead = true;
                if (auto it = unicodes.find(static_cast<std::uint32_t>(g)); it != unicodes.end())
                    AppendCode(u, it->second);
            }
            if (!u.empty()) f.Enc[code] = std::move(u);
        }
        return;
    }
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
        AddFontProgramUnicodes(fd, d0, f);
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
    // Mac Roman puts "fi" and "fl" where Windows-1252 has the capital thorn and the sharp s: read
    // as Windows-1252, "defined" comes out with a thorn in the middle.
    if (base && base->IsName("MacRomanEncoding")) ApplyMacRomanEncoding(f.Enc);
    const TPdfObj& diffs = FDoc.Get(enc, "Differences");
    if (diffs.Is(pkArray)) {
        long code = 0;
        for (const auto& e : *diffs.Arr) {
            if (e.Is(pkNum))
                code = static_cast<long>(e.Num);
            else if (e.Is(pkName)) {
                if (code >= 0 && code < 256) {
                    std::u16string u = GlyphToUnicode(e.Str);
                    // Bitmap fonts (Type 3, as dvips and Distiller write them) name glyphs by
                    // their character code: "a65", "g65", "c65".
                    if (u.empty() && subtype.IsName("Type3")) u = NumericGlyphName(e.Str);
                    f.Enc[static_cast<std::size_t>(code)] = std::move(u);
                }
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
    // The ToUnicode map wins over the encoding; folded in once, so that each glyph of a simple
    // font costs one table look-up. Only where the encoding names a ligature glyph and the map
    // gives one lone character that is no ligature (writers that map every code through
    // Windows-1252 give a thorn for a "fi" placed on FE hex) does the glyph name win.
    for (const auto& [code, text] : f.Map.ToUni) {
        if (code >= 256) continue;
        if (IsLigatureText(f.Enc[code]) && text.size() == 1 && !IsLigatureText(text)) continue;
        f.Enc[code] = text;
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

void TPdfFonts::AddFontProgramUnicodes(const TPdfObj& Type0, const TPdfObj& CidFont, TPdfFont& F) {
    // Codes the ToUnicode map leaves out (or all, without one) are read from the encoding's own
    // meaning or from the embedded program: a glyph's name, or the character the font's cmap gives it.
    const TPdfObj& enc = FDoc.Get(Type0, "Encoding");
    if (!enc.Is(pkName)) return;
    const std::string& name = enc.Str;
    if (name.rfind("Uni", 0) == 0 &&
        (name.find("UCS2") != std::string::npos || name.find("UTF16") != std::string::npos)) {
        F.CodesAreUnicode = true; // the codes are UTF-16 already
        return;
    }
    if (name != "Identity-H" && name != "Identity-V") {
        if (const TPredefinedCMap* m = FindPredefinedCMap(name)) {
            F.Predefined = m;
            F.CollectionUnicodes = CidToUnicodeTable(m->Ordering);
        }
        return;
    }
    const TPdfObj& ordering = FDoc.Get(FDoc.Get(CidFont, "CIDSystemInfo"), "Ordering");
    if (ordering.Is(pkStr)) F.CollectionUnicodes = CidToUnicodeTable(ordering.Str);
    // With a ToUnicode map, the embedded program (often megabytes of a CJK font) is read only
    // when a code turns up that the map leaves out.
    F.CidFont = CidFont;
    F.ProgramPending = true;
    if (F.Map.ToUni.empty()) ReadFontProgram(F);
}

void TPdfFonts::ReadFontProgram(TPdfFont& F) {
    F.ProgramPending = false;
    const TPdfObj CidFont = std::move(F.CidFont);
    F.CidFont = TPdfObj();
    const TPdfObj& desc = FDoc.Get(CidFont, "FontDescriptor");
    auto add = [&F](std::uint32_t cid, std::u16string text) {
        if (!text.empty()) F.Map.ToUni.emplace(cid, std::move(text));
    };
    if (const TPdfObj* ff3 = desc.Get("FontFile3"); ff3 && ff3->Is(pkRef)) {
        const std::string prog = FDoc.StreamData(*ff3, 16 << 20);
        TCffInfo cff;
        if (ReadCff(prog, cff) && !cff.CidKeyed) {
            // A name-keyed program inside a CID font: CIDs are glyph indexes.
            for (std::size_t g = 1; g < cff.GlyphNames.size(); ++g)
                add(static_cast<std::uint32_t>(g), GlyphToUnicode(cff.GlyphNames[g]));
            return;
        }
        if (prog.substr(0, 4) == "OTTO")
            for (const auto& [g, u] : TrueTypeGlyphUnicodes(prog)) {
                std::u16string t;
                AppendCode(t, u);
                add(g, std::move(t));
            }
        return;
    }
    const TPdfObj* ff2 = desc.Get("FontFile2");
    if (!ff2 || !ff2->Is(pkRef)) return;
    const auto glyphs = TrueTypeGlyphUnicodes(FDoc.StreamData(*ff2, 32 << 20));
    if (glyphs.empty()) return;
    const TPdfObj* map = CidFont.Get("CIDToGIDMap");
    if (map && map->Is(pkRef)) {
        // Two bytes of glyph index per CID.
        const std::string m = FDoc.StreamData(*map, 1 << 17);
        for (std::size_t cid = 0; cid + 1 < m.size(); cid += 2) {
            const std::uint32_t g =
                static_cast<unsigned char>(m[cid]) << 8 | static_cast<unsigned char>(m[cid + 1]);
            auto it = glyphs.find(g);
            if (it == glyphs.end()) continue;
            std::u16string t;
            AppendCode(t, it->second);
            add(static_cast<std::uint32_t>(cid / 2), std::move(t));
        }
        return;
    }
    for (const auto& [g, u] : glyphs) {
        std::u16string t;
        AppendCode(t, u);
        add(g, std::move(t));
    }
}

} // namespace kw::pdf
