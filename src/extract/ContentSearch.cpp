// Services around content extraction: text files, extension lists, temporary names and their
// clean-up.
#include "extract/ContentSearch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "extract/pdf/PdfText.h"
#include "extract/TextDecode.h"
#include "extract/ZipDocuments.h"
#include "extract/WordText.h"
#include "extract/RarReader.h"
#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "matching/SearchEngine.h"

namespace kw {

namespace fs = std::filesystem;

namespace {

std::u16string GTempDir;

bool IsBlank(char16_t c) {
    return c <= u' ';
}

bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

std::u16string WithSeparator(std::u16string Dir) {
    if (!Dir.empty() && !IsSeparator(Dir.back())) Dir += static_cast<char16_t>(fs::path::preferred_separator);
    return Dir;
}

std::u16string Decimal(std::uint64_t n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = LowerChar(s[i]), b = LowerChar(prefix[i]);
        if (a != b && !(IsSeparator(a) && IsSeparator(b))) return false;
    }
    return true;
}

// A ".." part would let a path that starts with the temporary folder point outside it.
bool HasParentPart(std::u16string_view p) {
    size_t start = 0;
    for (size_t i = 0; i <= p.size(); ++i) {
        if (i == p.size() || IsSeparator(p[i])) {
            if (p.substr(start, i - start) == u"..") return true;
            start = i + 1;
        }
    }
    return false;
}

using TExtractor = std::u16string (*)(const std::u16string&);

// The document kinds, first matching row wins; extensions compared exactly.
struct TDocumentKind {
    TSearchInsideFile Kind;
    std::u16string_view Ext;
    TExtractor Extractor;
};
const TDocumentKind DocumentKinds[] = {
    {sifDoc, u"docx", &DocxText},  {sifDoc, u"doc", &DocText}, {sifOdt, u"odt", &OdtText},
    {sifEpub, u"epub", &EpubText},
    {sifPdf, u"pdf", [](const std::u16string& p) { return PdfTextWithLimits(p, MaxSecondsPerFile, MaxSizeDoc); }},
};

} // namespace

bool SearchFileContent(IContentSearchHost& Host, const std::u16string& Path, const std::u16string& Ext) {
    try {
        const TExtractBudget budget = Host.FileBudget();
        if (budget.Stopped()) return false;
        const TSearchInsideFiles kinds = Host.SearchInsideFiles();
        TSearchEngine& engine = Host.SearchEngine();
        bool answer = false;

        const bool zip = kinds.Contains(sifZip) && Ext == u"zip";
        const bool rar = kinds.Contains(sifRar) && Ext == u"rar";
        if (zip || rar) {
            const std::uint64_t size = Host.FileSize(Path);
            if (size == 0 || size > budget.MaxSizeZip()) return false;
            const std::vector<std::u16string> names = zip ? ZipEntryNames(Path) : RarEntryNames(Path);
            TFoundItem hit;
            hit.Kind = soFile;
            hit.Path = std::u16string(TrimBlanks(Path));
            for (const auto& name : names) {
                if (budget.Stopped()) break;
                if (engine.Query(name) != Match_Search) continue;
                if (budget.Exhausted()) break;
                hit.InnerName = std::u16string(TrimBlanks(name));
                Host.PostResult(hit);
            }
        } else if (kinds.Contains(sifText) && ListContainsText(Host.SearchInsideFilesExts(), Ext)) {
            const std::uint64_t size = Host.FileSize(Path);
            if (size == 0 || size > budget.MaxSizeDoc()) return false;
            answer = engine.Query(ReadTextFile(Path)) == Match_Search;
        } else {
            const TDocumentKind* doc = nullptr;
            for (const auto& d : DocumentKinds)
                if (kinds.Contains(d.Kind) && Ext == d.Ext) {
                    doc = &d;
                    break;
                }
            if (doc) {
                const std::uint64_t size = Host.FileSize(Path);
                if (size == 0 || size > budget.MaxSizeDoc()) return false;
                std::vector<std::u16string>& noHit = Host.NoHitSearchContent();
                const std::u16string key = NoHitKey(size, Path);
                auto at = std::lower_bound(noHit.begin(), noHit.end(), key);
                if (at != noHit.end() && *at == key) return false;
                answer = engine.Query(doc->Extractor(Path)) == Match_Search;
                if (!answer) noHit.insert(at, key);
            }
        }
        if (budget.FileSeconds() > 1) Host.FlushProgress();
        return answer;
    } catch (...) {
        return false;
    }
}

std::u16string NoHitKey(std::uint64_t Size, std::u16string_view Path) {
    size_t slash = Path.find_last_of(u"\\/");
    std::u16string_view name = slash == std::u16string_view::npos ? Path : Path.substr(slash + 1);
    return Decimal(Size) + u":" + LowerCase(TrimBlanks(name));
}

std::u16string ReadTextFile(const std::u16string& Path) {
    try {
        if (Path.empty()) return {};
        std::ifstream f(fs::path(Path), std::ios::binary);
        if (!f) return {};
        f.seekg(0, std::ios::end);
        std::streamoff size = f.tellg();
        if (size <= 0) return {};
        f.seekg(0);
        std::string bytes(static_cast<size_t>(size), '\0');
        f.read(bytes.data(), size);
        bytes.resize(static_cast<size_t>(f.gcount()));
        return DecodeTextBytes(bytes, false);
    } catch (...) {
        return {};
    }
}

std::vector<std::u16string> ParseExtensionList(std::u16string_view Text) {
    std::vector<std::u16string> r;
    Text = TrimBlanks(Text);
    Text = Text.substr(0, std::min<size_t>(Text.size(), 666));
    auto add = [&r](std::u16string_view piece) {
        piece = TrimBlanks(piece);
        while (!piece.empty() && (piece.front() == u'*' || piece.front() == u'.'))
            piece.remove_prefix(1);
        if (!piece.empty()) r.emplace_back(piece);
    };
    size_t start = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        char16_t c = Text[i];
        if (IsBlank(c) || c == u',' || c == u';' || c == u'|') {
            add(Text.substr(start, i - start));
            start = i + 1;
        }
    }
    add(Text.substr(start));
    return r;
}

bool ListContainsText(const std::vector<std::u16string>& List, std::u16string_view Item) {
    for (const auto& s : List)
        if (s.size() == Item.size() && StartsWithNoCase(s, Item)) return true;
    return false;
}

void SetTempDir(const std::u16string& Dir) {
    GTempDir = Dir.empty() ? Dir : WithSeparator(Dir);
}

const std::u16string& TempDir() {
    return GTempDir;
}

std::uint32_t TempNumber() {
    thread_local std::mt19937 gen([] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(),
                          static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())),
                          static_cast<unsigned>(SteadyTickMs())};
        return std::mt19937(seq);
    }());
    return std::uniform_int_distribution<std::uint32_t>(0, 2147483646u)(gen);
}

std::u16string NewTempFileName() {
    return GTempDir + u"kw_candelete_" + Decimal(TempNumber()) + u".tmp";
}

std::u16string NewTempFolderName() {
    return GTempDir + u"kw_candelete_" + Decimal(TempNumber()) +
           static_cast<char16_t>(fs::path::preferred_separator);
}

bool TempDirWritable(const std::u16string& Dir) {
    try {
        if (Dir.empty()) return false;
        const std::u16string name = WithSeparator(Dir) + Decimal(TempNumber()) + u".tmp";
        const std::string text = std::to_string(TempNumber());
        {
            std::ofstream f(fs::path(name), std::ios::binary | std::ios::trunc);
            if (!f) return false;
            f << text;
            if (!f.flush()) return false;
        }
        const std::u16string back = ReadTextFile(name);
        std::error_code ec;
        fs::remove(fs::path(name), ec);
        return back == std::u16string(text.begin(), text.end()) && !fs::exists(fs::path(name), ec);
    } catch (...) {
        return false;
    }
}

void DeleteTempTree(const std::u16string& Dir, const std::u16string& TempDir) {
    try {
        if (TempDir.empty() || Dir.empty() || HasParentPart(Dir)) return;
        const std::u16string base = WithSeparator(TempDir);
        const std::u16string dir = WithSeparator(Dir);
        if (dir.size() <= base.size() || !StartsWithNoCase(dir, base)) return;
        std::error_code ec;
        const fs::path p(Dir);
        // A file still open elsewhere can make one pass fail; a few more passes usually win.
        for (int round = 0; round < 4 && fs::exists(fs::symlink_status(p, ec)); ++round) {
            fs::remove_all(p, ec);
            if (ec) std::this_thread::yield();
        }
    } catch (...) {
    }
}

void CleanTempFolder(const std::u16string& TempDir) {
    try {
        if (TempDir.empty()) return;
        std::error_code ec;
        const fs::path root(TempDir);
        if (!fs::is_directory(root, ec)) return;
        std::vector<std::u16string> files, folders;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::u16string path = it->path().u16string();
            if (!StartsWithNoCase(path, TempDir) ||
                LowerCase(path).find(u"kw_candelete") == std::u16string::npos)
                continue;
            std::error_code ec2;
            if (it->is_directory(ec2) && !it->is_symlink(ec2)) {
                folders.push_back(path);
                it.disable_recursion_pending();
            } else
                files.push_back(path);
        }
        for (const auto& f : files) {
            std::error_code ec2;
            fs::remove(fs::path(f), ec2);
            std::this_thread::yield();
        }
        for (const auto& d : folders) {
            DeleteTempTree(d, TempDir);
            std::this_thread::yield();
        }
    } catch (...) {
    }
}

} // namespace kw
