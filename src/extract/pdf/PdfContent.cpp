// Content stream operators: text state, text showing, the graphics state stack, transformation
// matrices, form XObjects and inline images (skipped).
#include "extract/pdf/PdfContent.h"

#include "core/CaseFolding.h"
#include "extract/ConvertTools.h"
#include "extract/pdf/PdfDocument.h"
#include "extract/pdf/PdfEncodings.h"
#include "extract/pdf/PdfFonts.h"
#include "extract/pdf/PdfLexer.h"
#include "extract/pdf/PdfLogicalOrder.h"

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

} // namespace

bool TPdfContentReader::OutOfTime() {
    if (FOut.size() > FDoc.Budget().MaxSizeDoc()) FDoc.Stop(esTooLarge);
    return FDoc.OutOfTime();
}

void TPdfContentReader::RunPage(std::string_view Content, const TPdfObj& Resources) {
    std::vector<std::uint32_t> active;
    FRun.Any = false;
    FLineAt = FOut.size();
    FMarksAt = std::u16string::npos;
    FBlank.Pending = false;
    RunContent(Content, Resources, TMatrix{}, 0, active);
    EndLine();
    Emit(u" ");
}

void TPdfContentReader::EndLine() {
    // The break before the line and after it stay where they are.
    std::size_t at = std::min(FLineAt, FOut.size()), end = FOut.size();
    FLineAt = FOut.size();
    while (at < end && FOut[at] == u' ')
        ++at;
    while (end > at && FOut[end - 1] == u' ')
        --end;
    const std::u16string_view line = std::u16string_view(FOut).substr(at, end - at);
    if (!HasRightToLeft(line)) return;
    FOut.replace(at, end - at, VisualToLogical(line));
    // The positions the accent logic kept point into the line as it was drawn.
    FRun.Accent = nullptr;
}

void TPdfContentReader::Emit(std::u16string_view s) {
    for (char16_t c : s) {
        // Fixed-width and ideographic spaces (proportional CJK fonts use them) break words too.
        bool space = c == u' ' || c == 0xA0 || c == u'\t' || c == u'\n' || c == u'\r' ||
                     (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
        if (space) {
            if (!FOut.empty() && FOut.back() != u' ') FOut += u' ';
        } else if (c >= 32)
            FOut += c;
    }
}

// A word broken at the end of a line ("accu-" / "rately") is joined again, as readers
// see it: a hyphen after a letter, and a lower-case letter starting the next line.
bool TPdfContentReader::JoinsHyphenatedWord(std::u16string_view next) const {
    if (FOut.size() < 2 || next.empty()) return false;
    char16_t h = FOut.back(), before = FOut[FOut.size() - 2], first = next[0];
    if (h != u'-' && h != 0x00AD && h != 0x2010) return false;
    bool letterBefore = LowerChar(before) != UpperChar(before);
    bool lowerNext = LowerChar(first) == first && UpperChar(first) != first;
    return letterBefore && lowerNext;
}

namespace {

// The combining mark of a spacing accent's glyph name, or 0.
char16_t CombiningMark(std::string_view accent) {
    static constexpr std::pair<std::string_view, char16_t> Marks[] = {
        {"grave", 0x0300},  {"acute", 0x0301},        {"circumflex", 0x0302}, {"tilde", 0x0303},
        {"macron", 0x0304}, {"breve", 0x0306},        {"dotaccent", 0x0307},  {"dieresis", 0x0308},
        {"ring", 0x030A},   {"hungarumlaut", 0x030B}, {"caron", 0x030C},      {"cedilla", 0x0327},
        {"ogonek", 0x0328}};
    for (const auto& [name, mark] : Marks)
        if (name == accent) return mark;
    return 0;
}

// A letter with an accent drawn over it: the precomposed letter where the glyph list knows one
// ("e" + "acute"), else the letter followed by the combining mark, as Cyrillic stress marks are
// written. Empty when the base is no letter.
std::u16string AccentedLetter(char16_t base, const char* accent) {
    if (base == 0x131) base = u'i';
    if (LowerChar(base) == UpperChar(base)) return {};
    if ((base >= u'a' && base <= u'z') || (base >= u'A' && base <= u'Z')) {
        std::string name(1, static_cast<char>(base));
        name += accent;
        std::u16string u = GlyphToUnicode(name);
        if (u.size() == 1) return u;
    }
    const char16_t mark = CombiningMark(accent);
    if (!mark) return {};
    return std::u16string{base, mark};
}

} // namespace

// Justified Arabic and Persian stretch words with tatweel glyphs, drawn apart from the letters
// they join: a tatweel at either side of a gap on a line never breaks a word.
bool TPdfContentReader::Kashida(std::u16string_view next) const {
    return (!FOut.empty() && FOut.back() == 0x0640) || (!next.empty() && next[0] == 0x0640);
}

void TPdfContentReader::Glyph(std::u16string_view glyphText, double sx, double sy, double ex, double ey,
                              double size, bool approx) {
    // A blank glyph waits for the next one: XeTeX draws a blank under each stretched Arabic
    // join and draws the next letter over it, and a blank drawn over is no word break.
    if (FRun.Any && glyphText.size() == 1 && glyphText[0] == u' ') {
        FBlank = {true, sx, sy, ex, ey, size, approx};
        return;
    }
    if (FBlank.Pending) {
        FBlank.Pending = false;
        const double from = (sx - FBlank.SX) * FRun.DirX + (sy - FBlank.SY) * FRun.DirY;
        const double across = -(sx - FBlank.SX) * FRun.DirY + (sy - FBlank.SY) * FRun.DirX;
        if (!(std::fabs(from) < 0.1 * FBlank.Size && std::fabs(across) < 0.1 * FBlank.Size))
            Glyph(u" ", FBlank.SX, FBlank.SY, FBlank.EX, FBlank.EY, FBlank.Size, FBlank.Approx);
    }
    // Marks (Arabic vowel signs, Hebrew points) sit wherever the letter they belong to is, and
    // shaping engines draw them before that letter: they neither break words nor move the run.
    // They wait at the end of the text and go with the next letter, after any break before it.
    const bool mark = !glyphText.empty() && std::all_of(glyphText.begin(), glyphText.end(), IsNonSpacingMark);
    // In left-to-right text a mark follows its letter and is placed as any glyph is.
    std::size_t prev = std::min(FMarksAt, FOut.size());
    while (prev > 0 && FOut[prev - 1] == u' ')
        --prev;
    if (mark && FRun.Any && prev > 0 && HasRightToLeft(std::u16string_view(FOut).substr(prev - 1, 1))) {
        if (FMarksAt > FOut.size()) FMarksAt = FOut.size();
        Emit(glyphText);
        return;
    }
    std::u16string marks;
    if (FMarksAt < FOut.size()) {
        marks = FOut.substr(FMarksAt);
        FOut.resize(FMarksAt);
    }
    FMarksAt = std::u16string::npos;
    std::u16string_view text = glyphText;
    std::u16string accented;
    if (FRun.Any && FRun.Accent && glyphText.size() == 1 && FOut.size() > FAccentAt) {
        double vx = sx - FRun.EndX, vy = sy - FRun.EndY;
        double along = vx * FRun.DirX + vy * FRun.DirY;
        double across = -vx * FRun.DirY + vy * FRun.DirX;
        // TeX's older fonts draw an accent as its own glyph, then back up over it to draw the
        // letter: the pair becomes the accented letter, so "métro" is found as typed. The
        // accent and any break put before it are taken back, and the letter is placed after
        // the glyph that came before the accent.
        // The letter starts where the accent starts or before it (the accent is centred over
        // it); a glyph that merely follows a tilde or a caret, as in program code, does not.
        const double h = std::max(FRun.Size, 1e-6);
        const double fromAccentStart = (sx - FAccentX) * FRun.DirX + (sy - FAccentY) * FRun.DirY;
        if (along < 0 && fromAccentStart < 0.1 * h && std::fabs(across) < h) {
            accented = AccentedLetter(glyphText[0], FRun.Accent);
            if (!accented.empty()) {
                FOut.resize(FAccentAt);
                FRun = FBeforeAccent;
                text = accented;
            }
        }
    }
    const TRun before = FRun;
    const std::size_t outBefore = FOut.size();
    if (FRun.Any) {
        double vx = sx - FRun.EndX, vy = sy - FRun.EndY;
        double along = vx * FRun.DirX + vy * FRun.DirY;
        double across = -vx * FRun.DirY + vy * FRun.DirX;
        double h = std::max(FRun.Size, 1e-6);
        double gap = approx ? 0.3 : 0.13;
        // A glyph off the baseline or back to the left starts a new line (or column).
        const bool sameLine = !(std::fabs(across) > 0.5 * h || along < -0.8 * h);
        if (!sameLine) EndLine();
        if (across < -0.5 * h && along < 0 && JoinsHyphenatedWord(text)) {
            FOut.pop_back();
            FLineAt = FOut.size();
        } else if (!sameLine || (along > gap * h && !Kashida(text)))
            Emit(u" ");
    }
    const std::size_t breakAt = std::min(outBefore, FOut.size());
    FOut += marks;
    Emit(text);
    FRun.Accent = text.size() == 1 && !FOut.empty() && FOut.back() == text[0] ? AccentName(text[0]) : nullptr;
    if (FRun.Accent) {
        FBeforeAccent = before;
        FBeforeAccent.Accent = nullptr;
        FAccentAt = breakAt;
        FAccentX = sx;
        FAccentY = sy;
    }
    double dx = ex - sx, dy = ey - sy, len = std::sqrt(dx * dx + dy * dy);
    FRun.Any = true;
    FRun.EndX = ex;
    FRun.EndY = ey;
    FRun.Size = size;
    if (len > 1e-9) {
        FRun.DirX = dx / len;
        FRun.DirY = dy / len;
    }
}

void TPdfContentReader::Show(std::string_view s, TText& t, const TMatrix& ctm) {
    TPdfFont* f = t.Font;
    const bool known = f && f->KnownWidths;
    const double scale = f ? f->Scale : 0.001;
    // Only the translation of the text matrix moves from glyph to glyph: the glyph size is the
    // same for the whole string.
    double size;
    {
        const TMatrix m = t.Tm.Mul(ctm);
        size = std::fabs(t.Fs) * std::hypot(m.c, m.d);
        if (size <= 0) size = std::fabs(t.Fs);
    }
    char16_t buf[2];
    std::size_t i = 0;
    while (i < s.size()) {
        std::uint32_t code = 0;
        int len = f && f->Composite ? 2 : 1;
        // A simple font's codes are single bytes whatever code space its ToUnicode map declares
        // (groff's writer declares two-byte ones).
        if (f && f->Predefined) {
            len = PredefinedCodeLength(*f->Predefined, s, i);
            if (!len) len = 1;
        } else if (f && f->Composite && !f->Map.Spaces.empty()) {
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
            if (!len) len = 2;
        }
        for (int l = 0; l < len; ++l)
            code = code << 8 | (i + static_cast<std::size_t>(l) < s.size()
                                    ? static_cast<unsigned char>(s[i + static_cast<std::size_t>(l)])
                                    : 0);
        i += static_cast<std::size_t>(len);
        // Widths and the collection's characters are by CID.
        const std::uint32_t cid = f && f->Predefined ? PredefinedCid(*f->Predefined, code) : code;

        std::u16string_view text;
        if (f && !f->Composite) {
            text = code < 256 ? std::u16string_view(f->Enc[code]) : std::u16string_view();
        } else if (f) {
            auto it = f->Map.ToUni.find(code);
            if (it == f->Map.ToUni.end() && f->ProgramPending) {
                FFonts.ReadFontProgram(*f);
                it = f->Map.ToUni.find(code);
            }
            if (it != f->Map.ToUni.end())
                text = it->second;
            else if (f->CodesAreUnicode) {
                // Two-byte codes are UTF-16 units (a surrogate pair comes as two codes, or as
                // one four-byte code).
                if (code > 0xFFFF) {
                    buf[0] = static_cast<char16_t>(code >> 16);
                    buf[1] = static_cast<char16_t>(code & 0xFFFF);
                    text = std::u16string_view(buf, 2);
                } else {
                    buf[0] = static_cast<char16_t>(code);
                    text = std::u16string_view(buf, 1);
                }
            } else if (cid < f->CollectionUnicodes.size() && f->CollectionUnicodes[cid]) {
                buf[0] = static_cast<char16_t>(f->CollectionUnicodes[cid]);
                text = std::u16string_view(buf, 1);
            }
        } else if (code < 256) {
            buf[0] = TConvertTools::AnsiChar(static_cast<std::uint8_t>(code));
            text = std::u16string_view(buf, 1);
        }

        double w = known ? f->Width(cid) * scale : 0.5;
        double tx = (w * t.Fs + t.Tc + (len == 1 && code == 32 ? t.Tw : 0)) * t.Th;
        const TMatrix m = t.Tm.Mul(ctm);
        double sx, sy, ex, ey;
        m.Apply(0, t.Rise, sx, sy);
        m.Apply(tx, t.Rise, ex, ey);
        Glyph(text, sx, sy, ex, ey, size, !known);
        t.Tm.e += tx * t.Tm.a;
        t.Tm.f += tx * t.Tm.b;
    }
}

namespace {

// One operand of a content stream operator. Strings and names lie in the reader's scratch
// buffer, the elements of an array in its item list: a page's tokens cost no allocation.
struct TOperand {
    TPdfKind Kind = pkNull;
    double Num = 0;
    std::uint32_t Off = 0, Len = 0;
};

// The operands and the scratch space of one content stream, reused from operator to operator.
struct TOperands {
    std::vector<TOperand> Ops, Items;
    std::string Scratch;

    void Clear() {
        Ops.clear();
        Items.clear();
        Scratch.clear();
    }
    std::string_view Str(const TOperand& o) const { return std::string_view(Scratch).substr(o.Off, o.Len); }
    std::size_t Size() const { return Ops.size(); }
    // The n-th operand from the end, 1-based.
    const TOperand& Back(std::size_t n = 1) const { return Ops[Ops.size() - n]; }
    bool Nums(std::size_t n) const {
        if (Ops.size() < n) return false;
        for (std::size_t i = Ops.size() - n; i < Ops.size(); ++i)
            if (Ops[i].Kind != pkNum) return false;
        return true;
    }
    double N(std::size_t fromEnd) const { return Ops[Ops.size() - fromEnd].Num; }
};

// Character classes of PDF syntax by byte, so that the tokenizer's inner loops test one table
// entry instead of sixteen comparisons.
enum : std::uint8_t { ccRegular, ccWhite, ccDelim };
struct TCharClasses {
    std::uint8_t Of[256];
    constexpr TCharClasses() : Of{} {
        for (int c = 0; c < 256; ++c)
            Of[c] = IsWhite(static_cast<std::uint8_t>(c))   ? ccWhite
                    : IsDelim(static_cast<std::uint8_t>(c)) ? ccDelim
                                                            : ccRegular;
    }
};
constexpr TCharClasses CharClass;

bool Regular(char c) {
    return CharClass.Of[static_cast<std::uint8_t>(c)] == ccRegular;
}

bool IsNumberStart(std::uint8_t c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// A number as content streams write them; never more than a few characters.
double ReadContentNumber(std::string_view d, std::size_t& p) {
    bool neg = false;
    while (p < d.size() && (d[p] == '-' || d[p] == '+')) {
        neg = d[p] == '-' ? !neg : neg;
        ++p;
    }
    double v = 0;
    while (p < d.size() && d[p] >= '0' && d[p] <= '9')
        v = v * 10 + (d[p++] - '0');
    if (p < d.size() && d[p] == '.') {
        ++p;
        double scale = 0.1;
        while (p < d.size() && d[p] >= '0' && d[p] <= '9') {
            v += (d[p++] - '0') * scale;
            scale /= 10;
        }
    }
    if (!std::isfinite(v)) v = 0;
    return neg ? -v : v;
}

} // namespace

void TPdfContentReader::RunContent(std::string_view content, const TPdfObj& resources, const TMatrix& base,
                                   int depth, std::vector<std::uint32_t>& active) {
    if (depth > 12) return;
    const TPdfObj& fontsDict = FDoc.Get(resources, "Font");
    const TPdfObj& xobjects = FDoc.Get(resources, "XObject");
    std::vector<std::pair<std::string, TPdfFont*>> fontCache;
    std::vector<TState> stack;
    TState gs;
    gs.Ctm = base;
    TText t;
    TOperands ops;
    const std::string_view d = content;
    const std::size_t n = d.size();
    std::size_t p = 0;
    bool inArray = false;
    std::size_t arrayStart = 0;
    // An operand goes to the open array, or to the operand list (which keeps the last 64).
    auto push = [&](const TOperand& o) {
        if (inArray) {
            if (ops.Items.size() < 1000000) ops.Items.push_back(o);
            return;
        }
        if (ops.Ops.size() >= 64) ops.Ops.erase(ops.Ops.begin());
        ops.Ops.push_back(o);
    };
    std::size_t steps = 0;
    while (p < n) {
        if ((++steps & 255) == 0 && OutOfTime()) return;
        const auto c = static_cast<std::uint8_t>(d[p]);
        if (CharClass.Of[c] == ccWhite) {
            ++p;
            continue;
        }
        if (c == '%') {
            while (p < n && d[p] != '\n' && d[p] != '\r')
                ++p;
            continue;
        }
        if (IsNumberStart(c)) {
            TOperand o{pkNum, ReadContentNumber(d, p), 0, 0};
            // A lone sign or dot, or digits glued to letters, still moves on.
            while (p < n && Regular(d[p]))
                ++p;
            push(o);
            continue;
        }
        if (c == '(' || (c == '<' && !(p + 1 < n && d[p + 1] == '<'))) {
            const std::size_t off = ops.Scratch.size();
            TPdfLexer lx(d, p + 1);
            if (c == '(')
                lx.ReadLiteral(ops.Scratch);
            else
                lx.ReadHex(ops.Scratch);
            p = std::max(lx.P, p + 1);
            push({pkStr, 0, static_cast<std::uint32_t>(off),
                  static_cast<std::uint32_t>(ops.Scratch.size() - off)});
            continue;
        }
        if (c == '/') {
            const std::size_t off = ops.Scratch.size();
            ++p;
            while (p < n && Regular(d[p])) {
                if (d[p] == '#' && p + 2 < n && Hex(d[p + 1]) >= 0 && Hex(d[p + 2]) >= 0) {
                    ops.Scratch += static_cast<char>(Hex(d[p + 1]) * 16 + Hex(d[p + 2]));
                    p += 3;
                } else
                    ops.Scratch += d[p++];
            }
            push({pkName, 0, static_cast<std::uint32_t>(off),
                  static_cast<std::uint32_t>(ops.Scratch.size() - off)});
            continue;
        }
        if (c == '[') {
            ++p;
            if (!inArray) {
                inArray = true;
                arrayStart = ops.Items.size();
            }
            continue;
        }
        if (c == ']') {
            ++p;
            if (inArray) {
                inArray = false;
                push({pkArray, 0, static_cast<std::uint32_t>(arrayStart),
                      static_cast<std::uint32_t>(ops.Items.size() - arrayStart)});
            }
            continue;
        }
        if (c == '<') {
            // A dictionary operand (marked-content properties): read and dropped.
            TPdfLexer lx(d, p);
            lx.Read();
            p = std::max(lx.P, p + 2);
            push({pkDict, 0, 0, 0});
            continue;
        }
        if (!IsRegular(c)) {
            ++p; // a stray delimiter
            continue;
        }
        const std::size_t start = p;
        while (p < n && Regular(d[p]))
            ++p;
        const std::string_view op = d.substr(start, p - start);
        if (op == "true" || op == "false" || op == "null") {
            push({op == "null" ? pkNull : pkBool, op == "true" ? 1.0 : 0.0, 0, 0});
            continue;
        }
        inArray = false;
        switch (op[0]) {
        case 'B':
            if (op == "BT") {
                t.Tm = t.Tlm = TMatrix{};
            } else if (op == "BI") {
                std::size_t id = d.find("ID", p);
                std::size_t ei = id == std::string_view::npos ? id : id + 2;
                while (ei != std::string_view::npos) {
                    ei = d.find("EI", ei);
                    if (ei == std::string_view::npos) break;
                    if (IsWhite(static_cast<std::uint8_t>(d[ei - 1])) &&
                        (ei + 2 >= n || IsWhite(static_cast<std::uint8_t>(d[ei + 2]))))
                        break;
                    ei += 2;
                }
                p = ei == std::string_view::npos ? n : ei + 2;
            }
            break;
        case 'T':
            if (op == "Tf" && ops.Size() >= 2 && ops.Back(2).Kind == pkName && ops.Back().Kind == pkNum) {
                const std::string_view name = ops.Str(ops.Back(2));
                auto it = std::find_if(fontCache.begin(), fontCache.end(),
                                       [&](const auto& e) { return e.first == name; });
                if (it == fontCache.end()) {
                    const TPdfObj* ref = FDoc.Resolve(fontsDict).Get(name);
                    fontCache.emplace_back(std::string(name), ref ? FFonts.For(*ref) : nullptr);
                    it = fontCache.end() - 1;
                }
                t.Font = it->second;
                t.Fs = ops.Back().Num;
            } else if (op == "Td" && ops.Nums(2)) {
                t.Tlm = TMatrix{1, 0, 0, 1, ops.N(2), ops.N(1)}.Mul(t.Tlm);
                t.Tm = t.Tlm;
            } else if (op == "TD" && ops.Nums(2)) {
                t.TL = -ops.N(1);
                t.Tlm = TMatrix{1, 0, 0, 1, ops.N(2), ops.N(1)}.Mul(t.Tlm);
                t.Tm = t.Tlm;
            } else if (op == "Tm" && ops.Nums(6)) {
                t.Tlm = TMatrix{ops.N(6), ops.N(5), ops.N(4), ops.N(3), ops.N(2), ops.N(1)};
                t.Tm = t.Tlm;
            } else if (op == "T*") {
                t.Tlm = TMatrix{1, 0, 0, 1, 0, -t.TL}.Mul(t.Tlm);
                t.Tm = t.Tlm;
            } else if (op == "Tc" && ops.Nums(1))
                t.Tc = ops.N(1);
            else if (op == "Tw" && ops.Nums(1))
                t.Tw = ops.N(1);
            else if (op == "Tz" && ops.Nums(1))
                t.Th = ops.N(1) / 100;
            else if (op == "TL" && ops.Nums(1))
                t.TL = ops.N(1);
            else if (op == "Ts" && ops.Nums(1))
                t.Rise = ops.N(1);
            else if (op == "Tj" && ops.Size() && ops.Back().Kind == pkStr)
                Show(ops.Str(ops.Back()), t, gs.Ctm);
            else if (op == "TJ" && ops.Size() && ops.Back().Kind == pkArray) {
                const TOperand& a = ops.Back();
                for (std::size_t k = a.Off; k < a.Off + a.Len; ++k) {
                    const TOperand& e = ops.Items[k];
                    if (e.Kind == pkStr)
                        Show(ops.Str(e), t, gs.Ctm);
                    else if (e.Kind == pkNum) {
                        double tx = -e.Num / 1000 * t.Fs * t.Th;
                        t.Tm.e += tx * t.Tm.a;
                        t.Tm.f += tx * t.Tm.b;
                    }
                }
            }
            break;
        case '\'':
        case '"':
            if (op == "\"" && ops.Size() >= 3 && ops.Back(3).Kind == pkNum && ops.Back(2).Kind == pkNum) {
                t.Tw = ops.Back(3).Num;
                t.Tc = ops.Back(2).Num;
            }
            t.Tlm = TMatrix{1, 0, 0, 1, 0, -t.TL}.Mul(t.Tlm);
            t.Tm = t.Tlm;
            if (ops.Size() && ops.Back().Kind == pkStr) Show(ops.Str(ops.Back()), t, gs.Ctm);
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
            if (op == "cm" && ops.Nums(6))
                gs.Ctm = TMatrix{ops.N(6), ops.N(5), ops.N(4), ops.N(3), ops.N(2), ops.N(1)}.Mul(gs.Ctm);
            break;
        case 'D':
            if (op == "Do" && ops.Size() && ops.Back().Kind == pkName) {
                const TPdfObj* ref = FDoc.Resolve(xobjects).Get(ops.Str(ops.Back()));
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
        ops.Clear();
    }
}

} // namespace kw::pdf
