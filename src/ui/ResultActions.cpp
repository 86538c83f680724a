#include "ui/ResultActions.h"

#include "core/TextCompare.h"
#include "platform/win32/WideText.h"
#include "search/SearchPaths.h"
#include "ui/model/KeyTyping.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

namespace kw::ui {
namespace {

// The keys go to the editor's tree window itself (found by its class under the editor's main
// window), never to whatever window has the focus, and from the typing worker, since the tree needs
// a pause after each key it opens and the window must not freeze meanwhile.
void TypeKeyPath(TOneJobWorker& Typing, HWND Main, const std::u16string& KeyPath) {
    if (::IsIconic(Main)) ::ShowWindow(Main, SW_RESTORE);
    ::ShowWindow(Main, SW_SHOWNORMAL);
    ::SetForegroundWindow(Main);
    HWND tree = ::FindWindowExW(Main, nullptr, L"SysTreeView32", nullptr);
    if (!tree) {
        Typing.Cancel();
        return;
    }
    std::u16string path = RegEditLastKeyOf(KeyPath);
    path.erase(0, std::u16string_view(u"Computer\\").size());
    Typing.Start([tree, steps = RegEditKeySteps(path)](const TOneJobWorker::TToken& Token) {
        for (const TKeyStep& step : steps) {
            if (Token.Cancelled() || !::IsWindow(tree)) return;
            DWORD_PTR r = 0;
            switch (step.Kind) {
            case ksKey:
                ::SendMessageTimeoutW(tree, WM_KEYDOWN, static_cast<WPARAM>(step.Value), 1, SMTO_ABORTIFHUNG,
                                      1000, &r);
                ::SendMessageTimeoutW(tree, WM_KEYUP, static_cast<WPARAM>(step.Value), 0xC0000001,
                                      SMTO_ABORTIFHUNG, 1000, &r);
                break;
            case ksChar:
                ::SendMessageTimeoutW(tree, WM_CHAR, static_cast<WPARAM>(step.Value), 1, SMTO_ABORTIFHUNG,
                                      1000, &r);
                break;
            case ksPause:
                if (!Token.Pause(step.Value)) return;
                break;
            }
        }
    });
}

class TShellResultActions final : public IResultActions {
public:
    explicit TShellResultActions(HWND Owner) : FOwner(Owner) {}

    void OpenWithShell(const std::u16string& Path) override {
        // A failing shell call only means nothing visible happens.
        ::ShellExecuteW(FOwner, L"open", ToWide(Path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }

    void ShowInFolder(const std::u16string& FilePath) override {
        PIDLIST_ABSOLUTE pidl = ::ILCreateFromPathW(ToWide(FilePath).c_str());
        if (!pidl) return;
        const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ::SHOpenFolderAndSelectItems(pidl, 0, nullptr, 0);
        if (SUCCEEDED(init)) ::CoUninitialize();
        ::ILFree(pidl);
    }

    void OpenRegistryEditorAt(const std::u16string& KeyPath) override {
        // A running editor ignores its last viewed key and is only brought forward by a second
        // start, so it is walked to the key by keystrokes instead.
        if (HWND main = ::FindWindowW(L"RegEdit_RegEdit", nullptr)) {
            TypeKeyPath(FTyping, main, KeyPath);
            return;
        }
        // A walk still typing into an editor that has closed since has nothing left to do.
        FTyping.Cancel();
        // The editor opens at the key it showed last; writing that value before starting it needs
        // no simulated keystrokes.
        const std::wstring last = ToWide(RegEditLastKeyOf(KeyPath));
        HKEY k = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit", 0, nullptr,
                              0, KEY_SET_VALUE, nullptr, &k, nullptr) == ERROR_SUCCESS) {
            ::RegSetValueExW(k, L"LastKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(last.c_str()),
                             static_cast<DWORD>((last.size() + 1) * sizeof(wchar_t)));
            ::RegCloseKey(k);
        }
        ::ShellExecuteW(FOwner, L"open", L"regedit.exe", nullptr, nullptr, SW_SHOWNORMAL);
    }

    void CopyToClipboard(const std::u16string& Text) override {
        if (!::OpenClipboard(FOwner)) return;
        ::EmptyClipboard();
        const size_t bytes = (Text.size() + 1) * sizeof(char16_t);
        if (HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* p = ::GlobalLock(mem)) {
                std::memcpy(p, Text.c_str(), bytes);
                ::GlobalUnlock(mem);
                // The clipboard owns the memory once it accepted it.
                if (!::SetClipboardData(CF_UNICODETEXT, mem)) ::GlobalFree(mem);
            } else {
                ::GlobalFree(mem);
            }
        }
        ::CloseClipboard();
    }

private:
    HWND FOwner;
    // Declared last, so that it is joined first: a walk in progress ends with the actions.
    TOneJobWorker FTyping;
};

} // namespace

bool OpenItemPath(IResultActions& Actions, const std::u16string& Path) {
    if (IsValidFilePathOrUNC(Path)) {
        Actions.OpenWithShell(Path);
        return true;
    }
    if (IsValidRegistryPath(Path)) {
        Actions.OpenRegistryEditorAt(Path);
        return true;
    }
    return false;
}

void RunDoubleClickAction(TDblClickMode Mode, const TKwensaListItem& Item, IResultActions& Actions) {
    TListItemType type = itNone;
    const std::u16string full = UI_Helper_GetItemFullPathEx(Item, type);
    if (type == itNone) return;
    switch (Mode) {
    case dblOpenFile:
        OpenItemPath(Actions, type == itFile ? full : UI_Helper_GetItemMainPath(Item));
        break;
    case dblCopy:
        Actions.CopyToClipboard(full);
        break;
    case dblOpenPath:
    default:
        OpenItemPath(Actions, UI_Helper_GetItemMainPath(Item));
        break;
    }
}

std::u16string RegEditLastKeyOf(const std::u16string& KeyPath) {
    static const std::pair<std::u16string_view, std::u16string_view> Roots[] = {
        {u"HKCR", u"HKEY_CLASSES_ROOT"}, {u"HKCU", u"HKEY_CURRENT_USER"},   {u"HKLM", u"HKEY_LOCAL_MACHINE"},
        {u"HKU", u"HKEY_USERS"},         {u"HKCC", u"HKEY_CURRENT_CONFIG"},
    };
    std::u16string p = KeyPath;
    while (!p.empty() && p.back() == u'\\')
        p.pop_back();
    const size_t cut = p.find(u'\\');
    const std::u16string_view root = std::u16string_view(p).substr(0, cut);
    for (const auto& [shortName, longName] : Roots) {
        if (SameText(root, shortName)) {
            p = std::u16string(longName) + (cut == std::u16string::npos ? u"" : p.substr(cut));
            break;
        }
    }
    return u"Computer\\" + p;
}

std::unique_ptr<IResultActions> MakeShellResultActions(HWND__* Owner) {
    return std::make_unique<TShellResultActions>(Owner);
}

} // namespace kw::ui
