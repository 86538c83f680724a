// The temporary folder: the writable test, the names the clean-up recognises, and the clean-up
// itself, on a fake file system that follows links the way a real one does (so a clean-up that
// looked behind a link would destroy the target) and on the real one.
#include <gtest/gtest.h>

#include <map>

#include "ExtractTestSupport.h"
#include "core/CaseFolding.h"
#include "extract/TempFiles.h"

using namespace kw;
using namespace kw::test;
namespace fs = std::filesystem;

namespace {

// An in-memory tree with "/" between names. A path that passes through a link reaches the
// link's target, as with a real file system; only the last part of a path is taken as it is.
class TFakeFileSystem final : public ITempFileSystem {
public:
    // Each node is keyed by its full path as written, and adding at a path that is already stored
    // replaces that node; no parent folder has to exist first.
    void AddFolder(const std::u16string& Path) { FNodes[Path] = {tkFolder, {}}; }
    void AddFile(const std::u16string& Path) { FNodes[Path] = {tkFile, {}}; }
    void AddLink(const std::u16string& Path, const std::u16string& Target) {
        FNodes[Path] = {tkLink, Target};
    }
    // Looks at the stored key exactly, without trimming or following links, so the tests must
    // spell paths the way they were added.
    bool Exists(const std::u16string& Path) const { return FNodes.count(Path) != 0; }

    // Only the parent parts are followed, so a link reports tkLink rather than its target's kind;
    // for example "/tmp/Kwensa", when it is a link to "/home/docs", comes back as tkLink.
    TTempItemKind KindOf(const std::u16string& Path) override {
        auto it = FNodes.find(ResolveParent(Path));
        return it == FNodes.end() ? tkMissing : it->second.Kind;
    }
    // The folder is resolved through every part, the last included, so listing a link to a folder
    // lists the target's children; anything that is not a folder gives false and an empty list.
    bool List(const std::u16string& Folder, std::vector<TTempItem>& Items) override {
        Items.clear();
        const std::u16string dir = ResolveAll(Folder);
        auto it = FNodes.find(dir);
        if (it == FNodes.end() || it->second.Kind != tkFolder) return false;
        const std::u16string prefix = dir + u"/";
        // A child is a key that starts with the folder and a "/" and has no further "/", so
        // listing "/tmp/Kwensa" yields "kw_candelete_9" but not "kw_candelete_9/part.xml"; the
        // map's order makes the names come out sorted.
        for (const auto& [path, node] : FNodes)
            if (path.starts_with(prefix) && path.find(u'/', prefix.size()) == std::u16string::npos)
                Items.push_back({path.substr(prefix.size()), node.Kind});
        return true;
    }
    bool RemoveFile(const std::u16string& Path) override {
        // Like unlink: a link is removed itself, a folder is refused.
        auto it = FNodes.find(ResolveParent(Path));
        // Files and links are erased; a missing path or a folder gives false.
        if (it == FNodes.end() || it->second.Kind == tkFolder) return false;
        FNodes.erase(it);
        return true;
    }
    // A folder is refused while any key lies beneath it, so a clean-up has to remove the contents
    // first.
    bool RemoveEmptyFolder(const std::u16string& Path) override {
        const std::u16string p = ResolveParent(Path);
        auto it = FNodes.find(p);
        if (it == FNodes.end() || it->second.Kind != tkFolder) return false;
        for (const auto& entry : FNodes)
            if (entry.first.starts_with(p + u"/")) return false;
        FNodes.erase(it);
        return true;
    }
    bool RemoveLink(const std::u16string& Path) override {
        auto it = FNodes.find(ResolveParent(Path));
        if (it == FNodes.end() || it->second.Kind != tkLink) return false;
        FNodes.erase(it);
        // The count lets a test check how many links the clean-up removed by name without entering
        // them.
        ++LinksRemoved;
        return true;
    }

    int LinksRemoved = 0;

private:
    struct TNode {
        TTempItemKind Kind;
        std::u16string Target;
    };

    // Trailing separators are dropped but a lone "/" is kept, and backslashes become slashes:
    // "/tmp/Kwensa/" gives "/tmp/Kwensa", and "\\tmp\\x\\" gives "/tmp/x".
    static std::u16string Trim(std::u16string p) {
        while (p.size() > 1 && (p.back() == u'/' || p.back() == u'\\'))
            p.pop_back();
        for (auto& c : p)
            if (c == u'\\') c = u'/';
        return p;
    }
    // Follows links in every part but the last.
    std::u16string ResolveParent(const std::u16string& Path) const {
        const std::u16string p = Trim(Path);
        const size_t slash = p.rfind(u'/');
        // A path with no slash, or with its only slash at the front such as "/home", has no parent
        // to follow and is returned trimmed.
        if (slash == std::u16string::npos || slash == 0) return p;
        // The parent goes through ResolveAll, which calls back here on a shorter path, so each
        // earlier part is followed in turn; "/tmp/Kwensa/kw_candelete_6/docs", with kw_candelete_6
        // linking to "/home", becomes "/home/docs".
        return ResolveAll(p.substr(0, slash)) + p.substr(slash);
    }
    // Follows links in every part, the last included.
    std::u16string ResolveAll(const std::u16string& Path) const {
        std::u16string p = ResolveParent(Path);
        // The 16-hop cap ends a cycle of links instead of looping forever; a target is looked up
        // exactly as it was stored.
        for (int hops = 0; hops < 16; ++hops) {
            auto it = FNodes.find(p);
            if (it == FNodes.end() || it->second.Kind != tkLink) break;
            p = it->second.Target;
        }
        return p;
    }

    std::map<std::u16string, TNode> FNodes;
};

// A user's folder that a hostile or careless link points at.
void AddUserFolder(TFakeFileSystem& Fs) {
    // Two items here are named like temporary ones, so a clean-up that reached this folder through
    // a link would delete them by name.
    Fs.AddFolder(u"/home");
    Fs.AddFolder(u"/home/docs");
    Fs.AddFile(u"/home/docs/thesis.txt");
    Fs.AddFile(u"/home/docs/kw_candelete_1.tmp");
    Fs.AddFolder(u"/home/docs/kw_candelete_2");
    Fs.AddFile(u"/home/docs/kw_candelete_2/keep.txt");
    Fs.AddFile(u"/home/notes.txt");
}

// Checks every item AddUserFolder adds except "/home" itself.
void ExpectUserFolderIntact(const TFakeFileSystem& Fs) {
    for (const char16_t* p :
         {u"/home/docs", u"/home/docs/thesis.txt", u"/home/docs/kw_candelete_1.tmp",
          u"/home/docs/kw_candelete_2", u"/home/docs/kw_candelete_2/keep.txt", u"/home/notes.txt"})
        EXPECT_TRUE(Fs.Exists(p)) << Utf16ToUtf8(p);
}

} // namespace

// The cases show the rules: the exact prefix, at least one digit, ".tmp" for a file and no
// extension for a folder, letter case ignored, and nothing before, after or between path parts.
TEST(TempFolder, RecognisesOnlyItsOwnNames) {
    struct TCase {
        const char16_t* Name;
        bool File, Folder;
    };
    const TCase cases[] = {
        {u"kw_candelete_7.tmp", true, false},
        {u"KW_CANDELETE_2147483646.TMP", true, false},
        {u"kw_candelete_7", false, true},
        {u"kw_candelete_", false, false},
        {u"kw_candelete_.tmp", false, false},
        {u"kw_candelete_7x", false, false},
        {u"kw_candelete_7.tmp.lnk", false, false},
        {u"xkw_candelete_7", false, false},
        {u"kw_candelete_..", false, false},
        {u"kw_candelete_7/..", false, false},
        {u"", false, false},
        {u"report.tmp", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Name));
        EXPECT_EQ(IsTempFileName(c.Name), c.File);
        EXPECT_EQ(IsTempFolderName(c.Name), c.Folder);
    }
}

TEST(TempFolder, CleanUpNeverFollowsALink) {
    TFakeFileSystem fs;
    AddUserFolder(fs);
    fs.AddFolder(u"/tmp");
    fs.AddFolder(u"/tmp/Kwensa");
    // Named like temporary items: the link goes, its target stays.
    fs.AddLink(u"/tmp/Kwensa/kw_candelete_7", u"/home/docs");
    fs.AddLink(u"/tmp/Kwensa/kw_candelete_8.tmp", u"/home/notes.txt");
    // Under any other name: left alone, and nothing behind it is looked at.
    fs.AddLink(u"/tmp/Kwensa/docs", u"/home/docs");
    // A real temporary folder holding a link: the folder goes, the link inside it is removed
    // without being entered.
    fs.AddFolder(u"/tmp/Kwensa/kw_candelete_9");
    fs.AddFile(u"/tmp/Kwensa/kw_candelete_9/part.xml");
    fs.AddFolder(u"/tmp/Kwensa/kw_candelete_9/sub");
    fs.AddLink(u"/tmp/Kwensa/kw_candelete_9/sub/inner", u"/home/docs");
    fs.AddFile(u"/tmp/Kwensa/kw_candelete_10.tmp");
    fs.AddFile(u"/tmp/Kwensa/settings.dat");

    // The base is given with a trailing "/", which the fake trims on every lookup.
    CleanTempFolder(fs, u"/tmp/Kwensa/");

    ExpectUserFolderIntact(fs);
    EXPECT_FALSE(fs.Exists(u"/tmp/Kwensa/kw_candelete_7"));
    EXPECT_FALSE(fs.Exists(u"/tmp/Kwensa/kw_candelete_8.tmp"));
    EXPECT_TRUE(fs.Exists(u"/tmp/Kwensa/docs"));
    EXPECT_FALSE(fs.Exists(u"/tmp/Kwensa/kw_candelete_9"));
    EXPECT_FALSE(fs.Exists(u"/tmp/Kwensa/kw_candelete_10.tmp"));
    EXPECT_TRUE(fs.Exists(u"/tmp/Kwensa/settings.dat"));
    // Three links: kw_candelete_7, kw_candelete_8.tmp and kw_candelete_9/sub/inner; the "docs"
    // link is not one of them.
    EXPECT_EQ(fs.LinksRemoved, 3);
}

TEST(TempFolder, ATemporaryFolderThatIsALinkIsNotCleaned) {
    TFakeFileSystem fs;
    AddUserFolder(fs);
    fs.AddFolder(u"/tmp");
    // Through this link the temporary folder would list "/home/docs", whose kw_candelete_1.tmp and
    // kw_candelete_2 carry temporary names.
    fs.AddLink(u"/tmp/Kwensa", u"/home/docs");
    CleanTempFolder(fs, u"/tmp/Kwensa/");
    // The target resolves through the linked base to "/home/docs/kw_candelete_2", which must
    // survive.
    DeleteTempTree(fs, u"/tmp/Kwensa/kw_candelete_2", u"/tmp/Kwensa");
    ExpectUserFolderIntact(fs);
    EXPECT_TRUE(fs.Exists(u"/tmp/Kwensa"));
    // A missing base and an empty base are also passed; the test only requires that these calls
    // return.
    CleanTempFolder(fs, u"/tmp/missing/");
    CleanTempFolder(fs, u"");
}

TEST(TempFolder, DeleteTempTreeOnlyTakesTemporaryFoldersDirectlyInside) {
    TFakeFileSystem fs;
    AddUserFolder(fs);
    fs.AddFolder(u"/tmp");
    fs.AddFolder(u"/tmp/Kwensa");
    fs.AddFolder(u"/tmp/Kwensa/inside");
    fs.AddFolder(u"/tmp/Kwensa/inside/kw_candelete_3");
    fs.AddFolder(u"/tmp/Kwensa/kw_candelete_4");
    fs.AddFile(u"/tmp/Kwensa/kw_candelete_4/a.xml");
    fs.AddLink(u"/tmp/Kwensa/kw_candelete_5", u"/home/docs");
    fs.AddLink(u"/tmp/Kwensa/kw_candelete_6", u"/home");

    // Refused in turn: the base itself, a non-temporary folder inside it, a temporary folder one
    // level deeper, a path with "..", a path through a temporary-named link, a temporary folder
    // outside the base, and a sibling base sharing the prefix "/tmp/Kwensa".
    for (const char16_t* refused :
         {u"/tmp/Kwensa", u"/tmp/Kwensa/inside", u"/tmp/Kwensa/inside/kw_candelete_3",
          u"/tmp/Kwensa/../home/docs", u"/tmp/Kwensa/kw_candelete_6/docs", u"/home/docs/kw_candelete_2",
          u"/tmp/Kwensa2/kw_candelete_4"})
        DeleteTempTree(fs, refused, u"/tmp/Kwensa/");
    ExpectUserFolderIntact(fs);
    EXPECT_TRUE(fs.Exists(u"/tmp/Kwensa/inside/kw_candelete_3"));

    // A trailing separator on the target is accepted, and the folder goes together with a.xml.
    DeleteTempTree(fs, u"/tmp/Kwensa/kw_candelete_4/", u"/tmp/Kwensa/");
    // kw_candelete_5 is a link to "/home/docs": the link goes and the user folder stays, as
    // checked below.
    DeleteTempTree(fs, u"/tmp/Kwensa/kw_candelete_5", u"/tmp/Kwensa/");
    EXPECT_FALSE(fs.Exists(u"/tmp/Kwensa/kw_candelete_4"));
    EXPECT_FALSE(fs.Exists(u"/tmp/Kwensa/kw_candelete_5"));
    ExpectUserFolderIntact(fs);
}

#ifndef _WIN32
// The same on the real file system: links are told apart by symlink_status, which is reliable on
// POSIX systems (on Windows the program uses its own Win32 file system, tested under Wine).
namespace {

// Kinds come from symlink_status, which does not follow the last part, so this class reports links
// the way the fake does.
class TPosixFileSystem final : public ITempFileSystem {
public:
    TTempItemKind KindOf(const std::u16string& Path) override {
        std::error_code ec;
        // On an error the status has no known type, which Kind turns into tkMissing.
        return Kind(fs::symlink_status(fs::path(Path), ec));
    }
    bool List(const std::u16string& Folder, std::vector<TTempItem>& Items) override {
        Items.clear();
        std::error_code ec;
        // Listing stops at the first error, and any error, even after some names have been added,
        // makes List return false.
        for (fs::directory_iterator it(fs::path(Folder), ec), end; !ec && it != end; it.increment(ec))
            Items.push_back({it->path().filename().u16string(), Kind(it->symlink_status(ec))});
        return !ec;
    }
    // fs::remove takes away a link itself rather than its target, and fails on a folder that is
    // not empty, so all three removals share one call.
    bool RemoveFile(const std::u16string& Path) override { return Remove(Path); }
    bool RemoveEmptyFolder(const std::u16string& Path) override { return Remove(Path); }
    bool RemoveLink(const std::u16string& Path) override { return Remove(Path); }

private:
    static TTempItemKind Kind(const fs::file_status& s) {
        // Tested first: a link's status from symlink_status says only that it is a link. Kinds
        // other than folders, such as sockets, count as files.
        if (fs::is_symlink(s)) return tkLink;
        if (fs::is_directory(s)) return tkFolder;
        return fs::exists(s) ? tkFile : tkMissing;
    }
    static bool Remove(const std::u16string& Path) {
        std::error_code ec;
        return fs::remove(fs::path(Path), ec);
    }
};

} // namespace

TEST(TempFolder, RealFilesAndLinks) {
    TTempFolder tmp;
    const std::u16string base = tmp.U16("Kwensa") + u"/";
    const fs::path k = tmp.Path() / "Kwensa";
    WriteFile(k / "kw_candelete_1.tmp", "x");
    // An upper-case name must be cleaned too, as checked below.
    WriteFile(k / "KW_CANDELETE_2.TMP", "x");
    // kw_candelete_3 holds a nested file and, below, a link to the user folder; all of it must go
    // without entering that link.
    WriteFile(k / "kw_candelete_3" / "sub" / "deep.xml", "x");
    WriteFile(k / "keep.dat", "x");
    WriteFile(k / "keepdir" / "kw_candelete_4.tmp", "x");
    // Named like a temporary item but beside the base, not in it, so it stays.
    WriteFile(tmp.Path() / "outside_kw_candelete.tmp", "x");
    WriteFile(tmp.Path() / "user" / "thesis.txt", "x");
    WriteFile(tmp.Path() / "user" / "kw_candelete_5.tmp", "x");
    fs::create_directory_symlink(tmp.Path() / "user", k / "kw_candelete_6");
    fs::create_directory_symlink(tmp.Path() / "user", k / "userlink");
    fs::create_directory_symlink(tmp.Path() / "user", k / "kw_candelete_3" / "inner");

    TPosixFileSystem real;
    CleanTempFolder(real, base);
    EXPECT_TRUE(fs::exists(k / "keep.dat"));
    // kw_candelete_4.tmp sits inside the ordinary folder "keepdir", so it is not directly in the
    // base and is kept.
    EXPECT_TRUE(fs::exists(k / "keepdir" / "kw_candelete_4.tmp")); // not directly inside
    EXPECT_FALSE(fs::exists(k / "kw_candelete_1.tmp"));
    EXPECT_FALSE(fs::exists(k / "KW_CANDELETE_2.TMP"));
    // symlink_status checks the entry itself, so a leftover link would count as existing even if
    // its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(k / "kw_candelete_3")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(k / "kw_candelete_6")));
    EXPECT_TRUE(fs::is_symlink(k / "userlink"));
    EXPECT_TRUE(fs::exists(tmp.Path() / "outside_kw_candelete.tmp"));
    EXPECT_TRUE(fs::exists(tmp.Path() / "user" / "thesis.txt"));
    EXPECT_TRUE(fs::exists(tmp.Path() / "user" / "kw_candelete_5.tmp"));

    // The temporary folder itself a link: nothing is done.
    fs::create_directory_symlink(tmp.Path() / "user", tmp.Path() / "KwLink");
    CleanTempFolder(real, tmp.U16("KwLink") + u"/");
    EXPECT_TRUE(fs::exists(tmp.Path() / "user" / "kw_candelete_5.tmp"));
}
#endif

TEST(TempFolder, WritableTest) {
    TTempFolder tmp;
    // The base ends in the native separator, which is the form TempDir is expected to give back.
    const std::u16string base = tmp.U16("Kwensa") + static_cast<char16_t>(fs::path::preferred_separator);
    fs::create_directories(tmp.Path() / "Kwensa");
    EXPECT_TRUE(TempDirWritable(base));
    EXPECT_FALSE(TempDirWritable(tmp.U16("does-not-exist")));
    EXPECT_FALSE(TempDirWritable(u""));
    // The writable test leaves nothing behind in the folder it probes.
    EXPECT_TRUE(fs::is_empty(tmp.Path() / "Kwensa"));

    const std::u16string saved = TempDir();
    // Given without a separator; TempDir adds one, and the old value is restored so later tests
    // see it.
    SetTempDir(tmp.U16("Kwensa"));
    EXPECT_EQ(TempDir(), base);
    SetTempDir(saved);
}
