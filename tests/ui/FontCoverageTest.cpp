// Every character the translations use draws with a real glyph under Wine: in the window's own font
// (through font linking) and in the Windows UI fonts of Chinese, Japanese, Korean, Thai and Hindi
// (through the prefix's font replacements). A missing font shows here, not as boxes in a screenshot.
#ifdef _WIN32

#include "ui/Controls.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace kw::ui {
namespace {

// The non-ASCII characters of one language file (all of them in the basic multilingual plane).
std::wstring CharactersOf(const char* Code) {
    std::string p = "Z:" + std::string(KW_SOURCE_DIR) + "/src/i18n/lang/" + Code + ".txt";
    for (char& c : p)
        if (c == '/') c = '\\';
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in) << p;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, bytes.data(),
                                                               static_cast<int>(bytes.size()), text.data(),
                                                               static_cast<int>(text.size()))));
    std::set<wchar_t> seen;
    for (wchar_t c : text)
        if (c > 0x7F && c != 0xFEFF) seen.insert(c);
    return std::wstring(seen.begin(), seen.end());
}

std::string Ascii(const wchar_t* Text) {
    std::string out;
    for (; *Text; ++Text)
        out += static_cast<char>(*Text < 0x80 ? *Text : L'?');
    return out;
}

std::string Hex(wchar_t C) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(C));
    return buf;
}

// One character drawn by DrawTextW, as the window's controls draw text, into a small bitmap.
class TGlyphCanvas {
public:
    explicit TGlyphCanvas(HFONT Font) : FDc(::CreateCompatibleDC(nullptr)) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = Size;
        bi.bmiHeader.biHeight = -Size;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        FBitmap = ::CreateDIBSection(FDc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&FBits), nullptr, 0);
        FOldBitmap = ::SelectObject(FDc, FBitmap);
        FOldFont = ::SelectObject(FDc, Font);
        ::SetTextColor(FDc, RGB(0, 0, 0));
        ::SetBkMode(FDc, TRANSPARENT);
    }
    ~TGlyphCanvas() {
        ::SelectObject(FDc, FOldFont);
        ::SelectObject(FDc, FOldBitmap);
        ::DeleteObject(FBitmap);
        ::DeleteDC(FDc);
    }
    TGlyphCanvas(const TGlyphCanvas&) = delete;
    TGlyphCanvas& operator=(const TGlyphCanvas&) = delete;

    std::vector<std::uint32_t> Draw(wchar_t C) {
        std::fill(FBits, FBits + Size * Size, 0xFFFFFFFFu);
        RECT r{8, 8, Size, Size};
        ::DrawTextW(FDc, &C, 1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        ::GdiFlush();
        return {FBits, FBits + Size * Size};
    }
    HDC Dc() const { return FDc; }

private:
    static constexpr int Size = 64;
    HDC FDc;
    HBITMAP FBitmap = nullptr;
    std::uint32_t* FBits = nullptr;
    HGDIOBJ FOldBitmap = nullptr, FOldFont = nullptr;
};

// Thai and Hindi are left out: Wine shapes those scripts with the selected font alone (no font
// linking), so the window must select their own UI fonts for them (checked below).
constexpr const char* LinkedLanguageFiles[] = {
    "zh-Hans", "zh-Hant", "cs", "da", "nl", "en", "fil", "fi", "fr", "de", "el", "hu", "id", "it",
    "ja",      "ko",      "ms", "nb", "pl", "pt", "ro",  "sk", "es", "sv", "tr", "uk", "vi"};

// Characters that draw as the glyph of an unassigned code point are the missing-glyph box.
TEST(FontCoverage, WindowFontDrawsEveryCharacterOfTheLinkedScripts) {
    TTheme theme;
    TGlyphCanvas canvas(theme.Font());
    const auto missing = canvas.Draw(L'\x0378');
    ASSERT_EQ(canvas.Draw(L'\x0379'), missing) << "two unassigned code points should draw alike";
    for (const char* code : LinkedLanguageFiles) {
        std::string absent;
        for (wchar_t c : CharactersOf(code))
            if (canvas.Draw(c) == missing) absent += " " + Hex(c);
        EXPECT_TRUE(absent.empty()) << code << ": no glyph for" << absent;
    }
}

// The fonts Windows shows these scripts in, as a window asks for them by name.
TEST(FontCoverage, ScriptUiFontsHaveEveryGlyph) {
    const struct {
        const char* Code;
        const wchar_t* Face;
    } fonts[] = {
        {"zh-Hans", L"Microsoft YaHei"},
        {"zh-Hant", L"Microsoft JhengHei"},
        {"ja", L"Yu Gothic UI"},
        {"ja", L"Meiryo"},
        {"ja", L"MS Gothic"},
        {"ko", L"Malgun Gothic"},
        {"th", L"Leelawadee UI"},
        {"hi", L"Nirmala UI"},
    };
    HDC dc = ::CreateCompatibleDC(nullptr);
    for (const auto& f : fonts) {
        LOGFONTW lf{};
        lf.lfHeight = -12;
        lf.lfCharSet = DEFAULT_CHARSET;
        wcscpy_s(lf.lfFaceName, f.Face);
        HFONT font = ::CreateFontIndirectW(&lf);
        HGDIOBJ old = ::SelectObject(dc, font);
        const std::wstring chars = CharactersOf(f.Code);
        std::vector<WORD> glyphs(chars.size());
        ASSERT_EQ(::GetGlyphIndicesW(dc, chars.c_str(), static_cast<int>(chars.size()), glyphs.data(),
                                     GGI_MARK_NONEXISTING_GLYPHS),
                  chars.size());
        std::string absent;
        for (std::size_t i = 0; i < chars.size(); ++i)
            if (glyphs[i] == 0xFFFF) absent += " " + Hex(chars[i]);
        wchar_t face[LF_FACESIZE] = {};
        ::GetTextFaceW(dc, LF_FACESIZE, face);
        EXPECT_TRUE(absent.empty()) << f.Code << " in " << Ascii(f.Face) << " (drawn with " << Ascii(face)
                                    << "): no glyph for" << absent;
        ::SelectObject(dc, old);
        ::DeleteObject(font);
    }
    ::DeleteDC(dc);
}

} // namespace
} // namespace kw::ui

#endif
