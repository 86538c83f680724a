#include "ui/ResultActions.h"

#include "core/TextCompare.h"
#include "platform/win32/WideText.h"
#include "search/SearchPaths.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace kw::ui {
namespace {

// The editor's tree selects a key by type-ahead: collapse to the root, open "Computer", then type
// each key name and open it with Right. The keys go to the tree window itself (found by its class
// under the editor's main window), never to whatever window has the focus, and from a thread of
// their own, since the tree needs a pause after each key it opens and the window must not freeze.
void TypeKeyPath(HWND Main, const std::u16string& KeyPath) {
    if (::IsIconic(Main)) ::ShowWindow(Main, SW_RESTORE);
    ::ShowWindow(Main, SW_SHOWNORMAL);
    ::SetForegroundWindow(Main);
    HWND tree = ::FindWindowExW(Main, nullptr, L"SysTreeView32", nullptr);
    if (!tree) return;
    std::u16string path = RegEditLastKeyOf(KeyPath);
    path.erase(0, std::u16string_view(u"Computer\\").size());
    std::thread([tree, path] {
        try {
            auto key = [tree](WPARAM Vk) {
                DWORD_PTR r = 0;
                ::SendMessageTimeoutW(tree, WM_KEYDOWN, Vk, 1, SMTO_ABORTIFHUNG, 1000, &r);
                ::SendMessageTimeoutW(tree, WM_KEYUP, Vk, 0xC0000001, SMTO_ABORTIFHUNG, 1000, &r);
            };
            for (int i = 0; i < 30; ++i)
                key(VK_LEFT);
            ::Sleep(500);
            key(VK_RIGHT);
            ::Sleep(500);
            // Key names are at most 255 characters; a path beyond a few of them is not typed.
            const std::size_t n = std::min<std::size_t>(path.size(), 1024);
            for (std::size_t i = 0; i < n && ::IsWindow(tree); ++i) {
                if (path[i] == u'\\') {
                    key(VK_RIGHT);
                    ::Sleep(500);
                } else {
                    DWORD_PTR r = 0;
                    ::SendMessageTimeoutW(tree, WM_CHAR, path[i], 1, SMTO_ABORTIFHUNG, 1000, &r);
                }
            }
        } catch (...) {
        }
    }).detach();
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
            TypeKeyPath(main, KeyPath);
            return;
        }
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
