// What the results page does with one row: open a folder or file with the shell, show a file
// selected in its folder, open the registry editor at a key, copy text to the clipboard. The window
// talks to IResultActions only, so tests record the calls instead of starting programs.
#pragma once

#include "results/ListItem.h"

#include <memory>
#include <string>
#include <vector>

struct HWND__;

namespace kw::ui {

class IResultActions {
public:
    virtual ~IResultActions() = default;
    // A folder opens in the file manager, a file with its associated program.
    virtual void OpenWithShell(const std::u16string& Path) = 0;
    // The file manager at the file's folder with the file selected.
    virtual void ShowInFolder(const std::u16string& FilePath) = 0;
    virtual void OpenRegistryEditorAt(const std::u16string& KeyPath) = 0;
    virtual void CopyToClipboard(const std::u16string& Text) = 0;
};

// The double-click modes of the Settings page, in the order of their radio buttons.
enum TDblClickMode : int { dblOpenPath = 0, dblOpenFile = 1, dblCopy = 2 };

// A file-system path goes to the shell, a registry path to the registry editor, anything else is
// ignored. Returns false when the path was ignored.
bool OpenItemPath(IResultActions& Actions, const std::u16string& Path);
// The double click (and Enter) on a row in the chosen mode; nothing for an empty row.
void RunDoubleClickAction(TDblClickMode Mode, const TKwensaListItem& Item, IResultActions& Actions);

// Keeps every call in order, for tests and benchmarks.
class TRecordingResultActions final : public IResultActions {
public:
    struct TCall {
        std::string Action; // "open", "select", "regedit", "copy"
        std::u16string Arg;
        bool operator==(const TCall&) const = default;
    };
    std::vector<TCall> Calls;
    void OpenWithShell(const std::u16string& Path) override { Calls.push_back({"open", Path}); }
    void ShowInFolder(const std::u16string& FilePath) override { Calls.push_back({"select", FilePath}); }
    void OpenRegistryEditorAt(const std::u16string& KeyPath) override {
        Calls.push_back({"regedit", KeyPath});
    }
    void CopyToClipboard(const std::u16string& Text) override { Calls.push_back({"copy", Text}); }
};

// The real actions through the shell, the clipboard and the registry editor. Owner is the window
// that owns the clipboard while it is written.
std::unique_ptr<IResultActions> MakeShellResultActions(HWND__* Owner);

// "Computer\HKEY_CURRENT_USER\Software\" for "HKCU\Software\": the form the registry editor keeps
// as its last viewed key. Short and long root names are accepted; the trailing backslash goes.
std::u16string RegEditLastKeyOf(const std::u16string& KeyPath);

} // namespace kw::ui
