// Content stream operators: text state, text showing, the graphics state stack, transformation
// matrices, form XObjects and inline images (skipped).
#include "extract/pdf/PdfContent.h"

#include "core/CaseFolding.h"
#include "extract/ConvertTools.h"
#include "extract/pdf/PdfDocument.h"
#include "extract/pdf/PdfEncodings.h"
#include "extract/pdf/PdfFonts.h"
#include "extract/pdf/PdfLexer.h"

#include <algorithm>
#include <cmath>

namespace kw::pdf {

namespace {

bool Nums(const std::vector<TPdfObj>& ops, std::size_t n) {
    if (ops.size() < n) return false;
    for (std::size_t i = ops.size() - n; i < ops.size(); ++i)
        if (!ops[i].Is(pkNum)) return false;
    return true;
}
double N(const std::vector<TPdfObj>& ops, std::size_t fromEnd) {
    return ops[ops.size() - fromEnd].Num;
}

} // namespace

bool TPdfContentReader::OutOfTime() {
    if (FOut.size() > FDoc.Budget().MaxSizeDoc()) FDoc.Stop(esTooLarge);
    return FDoc.OutOfTime();
}

void TPdfContentReader::RunPage(std::string_view Content, const TPdfObj& Resources) {
    std::vector<std::uint32_t> active;
    FRun.Any = false;
    RunContent(Content, Resources, TMatrix{}, 0, active);
    Emit(u" ");
}

void TPdfContentReader::Emit(std::u16string_view s) {
    for (char16_t c : s) {
        bool space = c == u' ' || c == 0xA0 || c == u'\t' || c == u'\n' || c == u'\r';
        if (space) {
            if (!FOut.empty() && FOut.back() != u' ') FOut += u' ';
        } else if (c >= 32)
            FOut += c;
    }
}

// A word broken at the end of a line ("accu-" / "rately") is joined again, as readers
// see it: a hyphen after a letter, and a lower-case letter starting the next line.
bool TPdfContentReader::JoinsHyphenatedWord(const std::u16string& next) const {
    if (FOut.size() < 2 || next.empty()) return false;
    char16_t h = FOut.back(), before = FOut[FOut.size() - 2], first = next[0];
    if (h != u'-' && h != 0x00AD && h != 0x2010) return false;
    bool letterBefore = LowerChar(before) != UpperChar(before);
    bool lowerNext = LowerChar(first) == first && UpperChar(first) != first;
    return letterBefore && lowerNext;
}

void TPdfContentReader::Glyph(const std::u16string& text, double sx, double sy, double ex, double ey,
                              double size, bool approx) {
    bool composed = false;
    if (FRun.Any) {
        double vx = sx - FRun.EndX, vy = sy - FRun.EndY;
        double along = vx * FRun.DirX + vy * FRun.DirY;
        double across = -vx * FRun.DirY + vy * FRun.DirX;
        double h = std::max(FRun.Size, 1e-6);
        double gap = approx ? 0.3 : 0.13;
        // TeX's older fonts draw an accent as its own glyph, then back up over it to draw the
        // letter: the pair becomes the accented letter, so "métro" is found as typed.
        if (FRun.Accent && along < 0 && std::fabs(across) < h && text.size() == 1 && !FOut.empty()) {
            char16_t base = text[0] == 0x131 ? u'i' : text[0];
            if ((base >= u'a' && base <= u'z') || (base >= u'A' && base <= u'Z')) {
                std::string name(1, static_cast<char>(base));
                name += FRun.Accent;
                std::u16string u = GlyphToUnicode(name);
                if (u.size() == 1) {
                    FOut.back() = u[0];
                    composed = true;
                }
            }
        }
        if (!composed && across < -0.5 * h && along < 0 && JoinsHyphenatedWord(text)) {
            FOut.pop_back();
        } else if (!composed && (std::fabs(across) > 0.5 * h || along > gap * h || along < -0.8 * h))
            Emit(u" ");
    }
    if (!composed) Emit(text);
    FRun.Accent = text.size() == 1 && !composed && !FOut.empty() && FOut.back() == text[0]
                      ? AccentName(text[0])
                      : nullptr;
    double dx = ex - sx, dy = ey - sy, len = std::hypot(dx, dy);
    FRun.Any = true;
    FRun.EndX = ex;
    FRun.EndY = ey;
    FRun.Size = size;
    if (len > 1e-9) {
        FRun.DirX = dx / len;
        FRun.DirY = dy / len;
    }
}

void TPdfContentReader::Show(const std::string& s, TText& t, const TMatrix& ctm) {
    TPdfFont* f = t.Font;
    std::size_t i = 0;
    while (i < s.size()) {
        std::uint32_t code = 0;
        int len = f && f->Composite ? 2 : 1;
        // A simple font's codes are single bytes whatever code space its ToUnicode map declares
        // (groff's writer declares two-byte ones).
        if (f && f->Composite && !f->Map.Spaces.empty()) {
            len = 0;
            std::uint32_t c = 0;
            for (int l = 1; l <= 4 && i + static_cast<std::size_t>(l) <= s.size() && !len; ++l) {
                c = c << 8 | static_cast<unsigned char>(s[i + static_cast<std::size_t>(l) - 1]);
                for (const auto& sp : f->Map.Spaces)
                    if (sp.Len == l && c >= sp.Lo && c <= sp.Hi) {
                        len = l;
                        break;
                    }
            }
            if (!len) len = f->Composite ? 2 : 1;
        }
        for (int l = 0; l < len; ++l)
            code = code << 8 | (i + static_cast<std::size_t>(l) < s.size()
                                    ? static_cast<unsigned char>(s[i + static_cast<std::size_t>(l)])
                                    : 0);
        i += static_cast<std::size_t>(len);

        std::u16string text;
        if (f) {
            auto it = f->Map.ToUni.find(code);
            if (it != f->Map.ToUni.end())
                text = it->second;
            else if (f->CodesAreUnicode)
                AppendCode(text, code);
            else if (code < f->CollectionUnicodes.size() && f->CollectionUnicodes[code])
                text = std::u16string(1, static_cast<char16_t>(f->CollectionUnicodes[code]));
            else if (!f->Composite && code < 256)
                text = f->Enc[code];
        } else if (code < 256)
            text = std::u16string(1, TConvertTools::AnsiChar(static_cast<std::uint8_t>(code)));

        bool known = f && f->KnownWidths;
        double w = known ? f->Width(code) * (f ? f->Scale : 0.001) : 0.5;
        double tx = (w * t.Fs + t.Tc + (len == 1 && code == 32 ? t.Tw : 0)) * t.Th;
        TMatrix m = t.Tm.Mul(ctm);
        double sx, sy, ex, ey;
        m.Apply(0, t.Rise, sx, sy);
        m.Apply(tx, t.Rise, ex, ey);
        double size = std::fabs(t.Fs) * std::hypot(m.c, m.d);
        if (size <= 0) size = std::fabs(t.Fs);
        Glyph(text, sx, sy, ex, ey, size, !known);
        t.Tm.e += tx * t.Tm.a;
        t.Tm.f += tx * t.Tm.b;
    }
}

void TPdfContentReader::RunContent(std::string_view content, const TPdfObj& resources, const TMatrix& base,
                                   int depth, std::vector<std::uint32_t>& active) {
    if (depth > 12) return;
    const TPdfObj& fontsDict = FDoc.Get(resources, "Font");
    const TPdfObj& xobjects = FDoc.Get(resources, "XObject");
    std::unordered_map<std::string, TPdfFont*> fontCache;
    std::vector<TState> stack;
    TState gs;
    gs.Ctm = base;
    TText t;
    std::vector<TPdfObj> ops;
    TPdfLexer lx(content);
    while (!lx.Eof()) {
        if (OutOfTime()) return;
        std::size_t before = lx.P;
        TPdfObj o = lx.Read();
        if (lx.P == before) ++lx.P;
        if (o.Kind != pkOp) {
            if (ops.size() >= 64) ops.erase(ops.begin());
            ops.push_back(std::move(o));
            continue;
        }
        const std::string& op = o.Str;
        switch (op[0]) {
        case 'B':
            if (op == "BT") {
                t.Tm = t.Tlm = TMatrix{};
            } else if (op == "BI") {
                std::size_t id = content.find("ID", lx.P);
                std::size_t ei = id == std::string_view::npos ? id : id + 2;
                while (ei != std::string_view::npos) {
                    ei = content.find("EI", ei);
                    if (ei == std::string_view::npos) break;
                    if (IsWhite(static_cast<std::uint8_t>(content[ei - 1])) &&
                        (ei + 2 >= content.size() || IsWhite(static_cast<std::uint8_t>(content[ei + 2]))))
                        break;
                    ei += 2;
                }
                lx.P = ei == std::string_view::npos ? content.size() : ei + 2;
            }
            break;
        case 'T':
            if (op == "Tf" && ops.size() >= 2 && ops[ops.size() - 2].Is(pkName) && ops.back().Is(pkNum)) {
                const std::string& name = ops[ops.size() - 2].Str;
                auto it = fontCache.find(name);
                if (it == fontCache.end()) {
                    const TPdfObj* ref = FDoc.Resolve(fontsDict).Get(name);
                    it = fontCache.emplace(name, ref ? FFonts.For(*ref) : nullptr).first;
                }
                t.Font = it->second;
                t.Fs = ops.back().Num;
            } else if (op == "Td" && Nums(ops, 2)) {
                t.Tlm = TMatrix{1, 0, 0, 1, N(ops, 2), N(ops, 1)}.Mul(t.Tlm);
                t.Tm = t.Tlm;
            } else if (op == "TD" && Nums(ops, 2)) {
                t.TL = -N(ops, 1);
                t.Tlm = TMatrix{1, 0, 0, 1, N(ops, 2), N(ops, 1)}.Mul(t.Tlm);
                t.Tm = t.Tlm;
            } else if (op == "Tm" && Nums(ops, 6)) {
                t.Tlm = TMatrix{N(ops, 6), N(ops, 5), N(ops, 4), N(ops, 3), N(ops, 2), N(ops, 1)};
                t.Tm = t.Tlm;
            } else if (op == "T*") {
                t.Tlm = TMatrix{1, 0, 0, 1, 0, -t.TL}.Mul(t.Tlm);
                t.Tm = t.Tlm;
            } else if (op == "Tc" && Nums(ops, 1))
                t.Tc = N(ops, 1);
            else if (op == "Tw" && Nums(ops, 1))
                t.Tw = N(ops, 1);
            else if (op == "Tz" && Nums(ops, 1))
                t.Th = N(ops, 1) / 100;
            else if (op == "TL" && Nums(ops, 1))
                t.TL = N(ops, 1);
            else if (op == "Ts" && Nums(ops, 1))
                t.Rise = N(ops, 1);
            else if (op == "Tj" && !ops.empty() && ops.back().Is(pkStr))
                Show(ops.back().Str, t, gs.Ctm);
            else if (op == "TJ" && !ops.empty() && ops.back().Is(pkArray)) {
                for (const auto& e : *ops.back().Arr) {
                    if (e.Is(pkStr))
                        Show(e.Str, t, gs.Ctm);
                    else if (e.Is(pkNum)) {
                        double tx = -e.Num / 1000 * t.Fs * t.Th;
                        t.Tm.e += tx * t.Tm.a;
                        t.Tm.f += tx * t.Tm.b;
                    }
                }
            }
            break;
        case '\'':
        case '"':
            if (op == "\"" && ops.size() >= 3 && ops[ops.size() - 3].Is(pkNum) &&
                ops[ops.size() - 2].Is(pkNum)) {
                t.Tw = ops[ops.size() - 3].Num;
                t.Tc = ops[ops.size() - 2].Num;
            }
            t.Tlm = TMatrix{1, 0, 0, 1, 0, -t.TL}.Mul(t.Tlm);
            t.Tm = t.Tlm;
            if (!ops.empty() && ops.back().Is(pkStr)) Show(ops.back().Str, t, gs.Ctm);
            break;
        case 'q':
            if (op == "q" && stack.size() < 256) stack.push_back(gs);
            break;
        case 'Q':
            if (op == "Q" && !stack.empty()) {
                gs = stack.back();
                stack.pop_back();
            }
            break;
        case 'c':
            if (op == "cm" && Nums(ops, 6))
                gs.Ctm =
                    TMatrix{N(ops, 6), N(ops, 5), N(ops, 4), N(ops, 3), N(ops, 2), N(ops, 1)}.Mul(gs.Ctm);
            break;
        case 'D':
            if (op == "Do" && !ops.empty() && ops.back().Is(pkName)) {
                const TPdfObj* ref = FDoc.Resolve(xobjects).Get(ops.back().Str);
                if (!ref || !ref->Is(pkRef)) break;
                const TPdfObjRec* formRec = FDoc.Find(ref->Ref);
                if (!formRec || !FDoc.Get(formRec->Value, "Subtype").IsName("Form")) break;
                if (std::find(active.begin(), active.end(), ref->Ref) != active.end()) break;
                TMatrix m;
                const TPdfObj& mat = FDoc.Get(formRec->Value, "Matrix");
                if (mat.Is(pkArray) && mat.Arr->size() == 6 && Nums(*mat.Arr, 6))
                    m = TMatrix{(*mat.Arr)[0].Num, (*mat.Arr)[1].Num, (*mat.Arr)[2].Num,
                                (*mat.Arr)[3].Num, (*mat.Arr)[4].Num, (*mat.Arr)[5].Num};
                const TPdfObj& res = FDoc.Get(formRec->Value, "Resources");
                std::string form = FDoc.StreamData(*formRec);
                active.push_back(ref->Ref);
                RunContent(form, res.Is(pkDict) ? res : resources, m.Mul(gs.Ctm), depth + 1, active);
                active.pop_back();
            }
            break;
        default:
            break;
        }
        ops.clear();
    }
}

} // namespace kw::pdf
