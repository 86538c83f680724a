// The one-line prompt, from a dialog template built in memory: no resource file to keep in step
// with the code, and the system's dialog manager gives the keys (Enter, Esc, Tab) for free.
#include "ui/LinePrompt.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace kw::ui {
namespace {

// Ids of the prompt text and the edit box; the two buttons use IDOK and IDCANCEL, so these must
// differ from both.
constexpr int idPrompt = 100, idEdit = 101;

// Builds a dialog template in memory as a run of 16-bit words; Get points into the vector, so
// nothing may be added between Get and the end of the dialog.
class TTemplate {
public:
    void Word(std::uint16_t W) { FData.push_back(W); }
    // Each UTF-16 unit becomes one word, followed by a zero word that ends the string.
    void Text(const std::wstring& S) {
        for (wchar_t c : S)
            Word(static_cast<std::uint16_t>(c));
        Word(0);
    }
    void Dword(DWORD D) {
        Word(LOWORD(D));
        Word(HIWORD(D));
    }
    // Items must start on a DWORD boundary: after 5 words (10 bytes), one zero word pads to 12
    // bytes.
    void AlignDword() {
        if (FData.size() % 2) Word(0);
    }
    // One control: style, place and size in dialog units, id, a system class by atom, its text.
    void Item(DWORD Style, short X, short Y, short W, short H, int Id, std::uint16_t ClassAtom,
              const std::wstring& Caption) {
        AlignDword();
        Dword(Style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (short v : {X, Y, W, H})
            Word(static_cast<std::uint16_t>(v));
        Word(static_cast<std::uint16_t>(Id));
        // 0xFFFF followed by an atom names a system class by ordinal: 0x0080 button, 0x0081 edit,
        // 0x0082 static.
        Word(0xFFFF);
        Word(ClassAtom);
        Text(Caption);
        // No creation data for the control.
        Word(0);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(FData.data()); }

private:
    std::vector<std::uint16_t> FData;
};

struct TPromptState {
    std::wstring Initial;
    std::wstring Result;
};

INT_PTR CALLBACK PromptProc(HWND Dlg, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // Until WM_INITDIALOG stores LParam here the value is null; only the messages handled after it
    // dereference state.
    auto* state = reinterpret_cast<TPromptState*>(::GetWindowLongPtrW(Dlg, DWLP_USER));
    switch (Msg) {
    case WM_INITDIALOG:
        ::SetWindowLongPtrW(Dlg, DWLP_USER, LParam);
        state = reinterpret_cast<TPromptState*>(LParam);
        ::SetDlgItemTextW(Dlg, idEdit, state->Initial.c_str());
        ::SendDlgItemMessageW(Dlg, idEdit, EM_SETSEL, 0, -1);
        ::SetFocus(::GetDlgItem(Dlg, idEdit));
        // FALSE keeps the dialog manager from moving the focus away from the edit box.
        return FALSE; // the focus is set
    case WM_COMMAND:
        if (LOWORD(WParam) == IDOK) {
            // The buffer holds n characters plus the terminator, which the resize drops: for
            // "hello", n is 5, the buffer 6 and the result 5.
            const int n = ::GetWindowTextLengthW(::GetDlgItem(Dlg, idEdit));
            std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
            ::GetDlgItemTextW(Dlg, idEdit, text.data(), n + 1);
            text.resize(static_cast<std::size_t>(n));
            state->Result = text;
            ::EndDialog(Dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(WParam) == IDCANCEL) {
            ::EndDialog(Dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Copies unit by unit, which keeps the text as it is because wchar_t is 16-bit UTF-16 on Windows.
std::wstring Wide(const std::u16string& S) {
    return std::wstring(S.begin(), S.end());
}

} // namespace

std::optional<std::u16string> AskLine(void* Owner, TTheme& Theme, const std::u16string& Caption,
                                      const std::u16string& Prompt, const std::u16string& Initial) {
    TTemplate t;
    constexpr short w = 250, h = 78;
    // DS_SETFONT requires the point size and face name after the title.
    t.Dword(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.Dword(0);
    // Must match the number of Item calls below.
    t.Word(4); // items
    for (short v : {short(0), short(0), w, h})
        t.Word(static_cast<std::uint16_t>(v));
    t.Word(0); // no menu
    t.Word(0); // the standard dialog class
    t.Text(Wide(Caption));
    t.Word(9);
    t.Text(L"Segoe UI");
    t.Item(SS_LEFT, 7, 7, w - 14, 24, idPrompt, 0x0082, Wide(Prompt));
    t.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 34, w - 14, 13, idEdit, 0x0081, L"");
    // The buttons are 54 units wide with a gap of 4 and a margin of 7: OK spans 131 to 185 and
    // Cancel 189 to 243.
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, w - 7 - 2 * 54 - 4, h - 21, 54, 14, IDOK, 0x0080,
           Wide(Theme.Tr(u"OK", "Kwensa.dialog-ok")));
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, w - 7 - 54, h - 21, 54, 14, IDCANCEL, 0x0080,
           Wide(Theme.Tr(u"Cancel", "Kwensa.dialog-cancel")));
    TPromptState state{Wide(Initial), {}};
    const INT_PTR r =
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), static_cast<HWND>(Owner), PromptProc,
                                  reinterpret_cast<LPARAM>(&state));
    // A failed dialog returns -1, which is also treated as no answer.
    if (r != IDOK) return std::nullopt;
    return std::u16string(state.Result.begin(), state.Result.end());
}

} // namespace kw::ui
