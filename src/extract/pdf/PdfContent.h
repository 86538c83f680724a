// Content streams: runs the text operators (and the graphics state and form XObjects they depend
// on) through each font, placing every glyph so that word breaks, hyphenated line ends and
// accents drawn over letters come out as a reader sees them.
#pragma once

#include "extract/pdf/PdfObjects.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kw::pdf {

class TPdfDocument;
class TPdfFonts;
struct TPdfFont;

struct TMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // this × m, row-vector convention
    TMatrix Mul(const TMatrix& m) const {
        return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
                c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
    }
    void Apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y + e;
        oy = b * x + d * y + f;
    }
};

class TPdfContentReader {
public:
    TPdfContentReader(TPdfDocument& Doc, TPdfFonts& Fonts) : FDoc(Doc), FFonts(Fonts) {}

    // Runs one page's (or one orphan stream's) content with the resources given, then ends the
    // page with a word break.
    void RunPage(std::string_view Content, const TPdfObj& Resources);

    // The text so far: words separated by single blanks, possibly with a leading or trailing one.
    const std::u16string& Text() const { return FOut; }

private:
    struct TState {
        TMatrix Ctm;
    };
    struct TText {
        TPdfFont* Font = nullptr;
        double Fs = 0, Tc = 0, Tw = 0, Th = 1, TL = 0, Rise = 0;
        TMatrix Tm, Tlm;
    };
    // Device position and size of the last glyph, for the word-break decision.
    struct TRun {
        bool Any = false;
        double EndX = 0, EndY = 0, Size = 0, DirX = 1, DirY = 0;
        const char* Accent = nullptr; // glyph name of the last glyph when it was a lone accent
    };

    bool OutOfTime();
    void RunContent(std::string_view Content, const TPdfObj& Resources, const TMatrix& Base, int Depth,
                    std::vector<std::uint32_t>& Active);
    void Show(std::string_view s, TText& t, const TMatrix& ctm);
    void Glyph(std::u16string_view glyphText, double sx, double sy, double ex, double ey, double size,
               bool approx);
    void Emit(std::u16string_view s);
    void EndLine();
    bool JoinsHyphenatedWord(std::u16string_view next) const;
    bool Kashida(std::u16string_view next) const;

    TPdfDocument& FDoc;
    TPdfFonts& FFonts;
    TRun FRun;
    // The run before the last glyph when that glyph was a lone accent, and where the accent (or
    // the break before it) starts in FOut: a letter drawn under the accent takes both back.
    TRun FBeforeAccent;
    std::size_t FAccentAt = 0;
    double FAccentX = 0, FAccentY = 0; // where the accent starts
    std::u16string FOut;
    // Where the line being drawn starts in FOut: a line that holds right-to-left letters is
    // turned into reading order when it ends.
    std::size_t FLineAt = 0;
    // Where the marks drawn since the last letter start in FOut (npos when there are none).
    std::size_t FMarksAt = std::u16string::npos;
    // A blank glyph not yet placed: where it was drawn.
    struct TBlank {
        bool Pending = false;
        double SX = 0, SY = 0, EX = 0, EY = 0, Size = 0;
        bool Approx = false;
    } FBlank;
};

} // namespace kw::pdf
