// An in-memory folder tree behind the directory-listing interface, and a worker host that records
// every posted message and runs a manual clock, so that walks are tested without disk or sleeping.
#pragma once

#include "core/CaseFolding.h"
#include "walkers/DirectoryLister.h"
#include "walkers/SearchThread.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kw::test {

class TMemoryTree final : public IDirectoryLister {
public:
    // Path "c:\a\b\" for a folder, "c:\a\b\x.txt" for a file; parents are created on the way.
    void AddFolder(const std::u16string& Path, std::uint32_t ExtraAttributes = 0) {
        std::u16string p = Path;
        if (p.back() != u'\\') p += u'\\';
        AddEntry(p.substr(0, p.size() - 1), kwAttrDirectory | ExtraAttributes, 0);
        FFolders[LowerCase(p)];
    }
    void AddFile(const std::u16string& Path, std::uint64_t Size = 0, std::uint32_t Attributes = 0) {
        AddEntry(Path, Attributes, Size);
    }
    bool ListFolder(std::u16string_view Folder, const std::function<bool(const TDirEntry&)>& Visit) override {
        auto it = FFolders.find(LowerCase(Folder));
        if (it == FFolders.end()) return false;
        ++Listings;
        for (const char16_t* dot : {u".", u".."})
            if (!Visit(TDirEntry{dot, kwAttrDirectory, 0})) return true;
        for (const auto& e : it->second)
            if (!Visit(e)) break;
        return true;
    }
    std::uint64_t FileSize(std::u16string_view Path) override {
        const auto slash = Path.rfind(u'\\');
        auto it = FFolders.find(LowerCase(Path.substr(0, slash + 1)));
        if (it == FFolders.end()) return 0;
        for (const auto& e : it->second)
            if (LowerCase(e.Name) == LowerCase(Path.substr(slash + 1))) return e.Size;
        return 0;
    }
    std::atomic<int> Listings{0};

private:
    void AddEntry(const std::u16string& Path, std::uint32_t Attributes, std::uint64_t Size) {
        const auto slash = Path.rfind(u'\\');
        const std::u16string parent = Path.substr(0, slash + 1);
        if (parent.size() > 3 && !FFolders.count(LowerCase(parent))) AddFolder(parent);
        auto& list = FFolders[LowerCase(parent)];
        const std::u16string name = Path.substr(slash + 1);
        for (const auto& e : list)
            if (e.Name == name) return;
        list.push_back(TDirEntry{name, Attributes, Size});
    }
    std::map<std::u16string, std::vector<TDirEntry>> FFolders;
};

class TRecordingHost final : public ISearchThreadHost {
public:
    bool PostSearchMessage(TSearchMessage Message) override {
        std::lock_guard<std::mutex> g(FLock);
        Messages.push_back(std::move(Message));
        return true;
    }
    std::uint64_t TickCount() const override { return Now; }
    void Sleep(unsigned Ms) override { Now += Ms + SleepExtra; }

    // The texts of one kind of message; a result reads as its row text (see ResultText).
    std::vector<std::u16string> Texts(TSearchMessageKind Kind) const {
        std::vector<std::u16string> out;
        for (const auto& m : Messages)
            if (m.Kind == Kind) out.push_back(Kind == smResult ? ResultText(m.Item) : m.Text);
        return out;
    }
    // "kind|text" of every result, sorted, to compare with a table of expected rows.
    std::vector<std::string> ResultRows() const {
        std::vector<std::string> out;
        for (const auto& m : Messages)
            if (m.Kind == smResult)
                out.push_back(std::to_string(m.Item.Kind) + "|" + Utf16ToUtf8(ResultText(m.Item)));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::uint64_t Count(TSearchMessageKind Kind) const {
        std::uint64_t n = 0;
        for (const auto& m : Messages)
            if (m.Kind == Kind) n += m.Count;
        return n;
    }
    // A result as one line: the path; an archive hit "archive => inner name"; an entry
    // "key : name<TAB>data".
    static std::u16string ResultText(const TFoundItem& Item) {
        if (!Item.InnerName.empty()) return Item.Path + u" => " + Item.InnerName;
        if (Item.Kind > soKey) return Item.Path + u" : " + Item.EntryName + u'\t' + Item.EntryValue;
        return Item.Path;
    }

    std::vector<TSearchMessage> Messages;
    std::uint64_t Now = 100000;
    unsigned SleepExtra = 0; // extra milliseconds every sleep costs, to let time run out
private:
    std::mutex FLock;
};

} // namespace kw::test
