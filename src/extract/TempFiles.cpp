// The temporary data folder and its clean-up.
#include "extract/TempFiles.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "core/CaseFolding.h"
#include "core/Clock.h"
#include "extract/TextFiles.h"

namespace kw {

namespace fs = std::filesystem;

namespace {

// Empty until SetTempDir gets a non-empty folder. Otherwise it always ends with a separator,
// because SetTempDir appends one.
std::u16string GTempDir;

// Nested temporary folders deeper than this are left for a later start; the program never makes
// any that deep, so only a hostile tree could reach it.
constexpr int MaxTreeDepth = 64;
// The most passes DeleteTempTree makes over one folder. Each pass asks the kind again, so a pass
// that left something behind gets another try, and a pass that removed everything ends the loop
// with tkMissing on the next round.
constexpr int DeleteRounds = 4;

// Both slashes count on every platform, so paths written with either form compare and split alike.
bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// An empty Dir stays empty rather than becoming a bare separator, which would name the root.
// "C:\tmp" becomes "C:\tmp\" on Windows, and "/tmp/" comes back as it is.
std::u16string WithSeparator(std::u16string Dir) {
    if (!Dir.empty() && !IsSeparator(Dir.back())) Dir += static_cast<char16_t>(fs::path::preferred_separator);
    return Dir;
}

// Without trailing separators: "C:\x\" and "/x/" would otherwise reach the link's target when
// asked about.
std::u16string_view WithoutSeparator(std::u16string_view Path) {
    // Size above one keeps a lone "/" as the root instead of emptying it, and "/x//" becomes "/x".
    while (Path.size() > 1 && IsSeparator(Path.back()))
        Path.remove_suffix(1);
    return Path;
}

// Compares unit by unit with LowerChar on both sides, and any slash matches any slash, so "C:\Tmp"
// equals "c:/tmp". Different lengths never match, and no "..", doubled slashes or other forms are
// resolved here.
bool SamePath(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = LowerChar(a[i]), y = LowerChar(b[i]);
        if (x != y && !(IsSeparator(x) && IsSeparator(y))) return false;
    }
    return true;
}

// to_string gives only ASCII digits, so widening each char to one code unit is exact.
std::u16string Decimal(std::uint64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// The digits after "kw_candelete_" up to End; false when there are none or anything else.
bool HasTempStem(std::u16string_view Name, size_t End) {
    static constexpr std::u16string_view Stem = u"kw_candelete_";
    // End must leave room for at least one digit after the stem: End 13 fails and End 14 passes
    // with a digit there. The stem is compared lower-cased, so "KW_CANDELETE_7" passes.
    if (End <= Stem.size() || Name.size() < End) return false;
    for (size_t i = 0; i < Stem.size(); ++i)
        if (LowerChar(Name[i]) != Stem[i]) return false;
    for (size_t i = Stem.size(); i < End; ++i)
        if (Name[i] < u'0' || Name[i] > u'9') return false;
    return true;
}

// A pseudo-random number from 0 to 2,147,483,646.
std::uint32_t TempNumber() {
    // One generator per thread, seeded on first use from two random_device draws, the hash of the
    // thread's id and the tick count, so threads share no state and need no lock.
    thread_local std::mt19937 gen([] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(),
                          static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())),
                          static_cast<unsigned>(SteadyTickMs())};
        return std::mt19937(seq);
    }());
    // The upper end keeps the value within a signed 32-bit int, so its decimal form has at most
    // ten digits.
    return std::uniform_int_distribution<std::uint32_t>(0, 2147483646u)(gen);
}

// Empties Folder, a real folder already checked by the caller: files and links go, subfolders are
// emptied first. Links are never entered.
void DeleteInside(ITempFileSystem& Fs, const std::u16string& Folder, int Depth) {
    std::vector<TTempItem> items;
    // A listing that fails leaves the folder as it is. The caller's RemoveEmptyFolder then fails,
    // and DeleteTempTree's next round tries again.
    if (!Fs.List(Folder, items)) return;
    const std::u16string base = WithSeparator(Folder);
    for (const TTempItem& item : items) {
        const std::u16string path = base + item.Name;
        switch (item.Kind) {
        case tkFile:
            Fs.RemoveFile(path);
            break;
        case tkLink:
            Fs.RemoveLink(path);
            break;
        case tkFolder:
            // Asked again without following: the listing may be older than the entry.
            if (Depth < MaxTreeDepth && Fs.KindOf(path) == tkFolder) {
                // Contents first, then the folder itself, since RemoveEmptyFolder fails on a
                // folder that still holds anything.
                DeleteInside(Fs, path, Depth + 1);
                Fs.RemoveEmptyFolder(path);
            } else if (Fs.KindOf(path) == tkLink)
                Fs.RemoveLink(path);
            break;
        case tkMissing:
            break;
        }
    }
}

} // namespace

void SetTempDir(const std::u16string& Dir) {
    // An empty Dir is kept empty, and TempDirWritable and CleanTempFolder treat it as no folder.
    GTempDir = Dir.empty() ? Dir : WithSeparator(Dir);
}

const std::u16string& TempDir() {
    return GTempDir;
}

bool TempDirWritable(const std::u16string& Dir) {
    try {
        if (Dir.empty()) return false;
        // A random name and a separate random content, so trunc replaces any file already holding
        // that name, and the text read back must be this call's number.
        const std::u16string name = WithSeparator(Dir) + Decimal(TempNumber()) + u".tmp";
        const std::string text = std::to_string(TempNumber());
        {
            // The inner scope closes the stream before the read-back, so the bytes are written and
            // the file is no longer held open when it is removed.
            std::ofstream f(fs::path(name), std::ios::binary | std::ios::trunc);
            if (!f) return false;
            f << text;
            if (!f.flush()) return false;
        }
        const std::u16string back = ReadTextFile(name);
        std::error_code ec;
        fs::remove(fs::path(name), ec);
        // True only when the read-back equals the digits written and the file is gone afterwards,
        // so a folder that allows creating but not deleting fails too. Any exception from a path
        // conversion or a stream gives false.
        return back == std::u16string(text.begin(), text.end()) && !fs::exists(fs::path(name), ec);
    } catch (...) {
        return false;
    }
}

bool IsTempFileName(std::u16string_view Name) {
    static constexpr std::u16string_view Ext = u".tmp";
    // The extension is compared lower-cased, then the part before it must be the stem and digits.
    // "KW_CanDelete_42.TMP" passes, while "kw_candelete_.tmp" and "kw_candelete_4x.tmp" fail.
    if (Name.size() <= Ext.size()) return false;
    const size_t end = Name.size() - Ext.size();
    for (size_t i = 0; i < Ext.size(); ++i)
        if (LowerChar(Name[end + i]) != Ext[i]) return false;
    return HasTempStem(Name, end);
}

bool IsTempFolderName(std::u16string_view Name) {
    // A folder name has no extension: the whole name must be the stem and digits.
    return HasTempStem(Name, Name.size());
}

void DeleteTempTree(ITempFileSystem& Fs, const std::u16string& Dir, const std::u16string& TempDir) {
    try {
        const std::u16string_view root = WithoutSeparator(TempDir);
        const std::u16string_view dir = WithoutSeparator(Dir);
        // Dir must be longer than the root plus one separator to hold a name at all, and an empty
        // root refuses everything.
        if (root.empty() || dir.size() <= root.size() + 1) return;
        // The next character must be a separator, so "C:\tmp2\kw_candelete_1" is not taken as
        // inside "C:\tmp".
        if (!SamePath(dir.substr(0, root.size()), root) || !IsSeparator(dir[root.size()])) return;
        const std::u16string_view name = dir.substr(root.size() + 1);
        if (!IsTempFolderName(name)) return; // also refuses "..", separators and deeper paths
        // A root that is a link or is missing stops here, so the clean-up never works inside a
        // folder reached through a link.
        if (Fs.KindOf(std::u16string(root)) != tkFolder) return;

        const std::u16string path(dir);
        for (int round = 0; round < DeleteRounds; ++round) {
            switch (Fs.KindOf(path)) {
            case tkMissing:
                return;
            case tkFile:
                return; // not a temporary folder after all
            case tkLink:
                Fs.RemoveLink(path);
                break;
            case tkFolder:
                DeleteInside(Fs, path, 1);
                Fs.RemoveEmptyFolder(path);
                break;
            }
            // Lets other threads run before the next round asks the kind again.
            std::this_thread::yield();
        }
    } catch (...) {
    }
}

void CleanTempFolder(ITempFileSystem& Fs, const std::u16string& TempDir) {
    // Any exception ends the clean-up quietly, and entries not yet reached are left for a later
    // start.
    try {
        if (TempDir.empty()) return;
        const std::u16string root(WithoutSeparator(TempDir));
        if (Fs.KindOf(root) != tkFolder) return;
        std::vector<TTempItem> items;
        if (!Fs.List(root, items)) return;
        const std::u16string base = WithSeparator(root);
        for (const TTempItem& item : items) {
            const std::u16string path = base + item.Name;
            switch (item.Kind) {
            case tkFile:
                if (IsTempFileName(item.Name)) Fs.RemoveFile(path);
                break;
            case tkFolder:
                // DeleteTempTree checks again that the path lies directly under root and asks its
                // kind anew, since the listing may be older than the entry.
                if (IsTempFolderName(item.Name)) DeleteTempTree(Fs, path, root);
                break;
            case tkLink:
                if (IsTempFileName(item.Name) || IsTempFolderName(item.Name)) Fs.RemoveLink(path);
                break;
            case tkMissing:
                break;
            }
            // Yields after each entry so a long start-up clean-up does not hold the processor.
            std::this_thread::yield();
        }
    } catch (...) {
    }
}

} // namespace kw
