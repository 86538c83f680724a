// Display rules of result rows.
#include "search/ResultQueue.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"

namespace kw {

// Works on the TrimLower form of p. It capitalises the drive letter, the whole registry root up to
// its first backslash, and each character after a backslash or blank from index 3 on. So
// "c:\program files\app" gives "C:\Program Files\App", and "hkey_local_machine\software" gives
// "HKEY_LOCAL_MACHINE\Software". Two characters or fewer come back only lowercased.
std::u16string DisplayPath(std::u16string_view p) {
    std::u16string s = TrimLower(p);
    if (s.size() <= 2) return s;
    const bool registry = s.rfind(u"hkey_", 0) == 0;
    if (s[1] == u':') s[0] = UpperChar(s[0]);
    if (registry) {
        const auto slash = s.find(u'\\');
        const std::size_t end = slash == std::u16string::npos ? s.size() : slash + 1;
        for (std::size_t i = 0; i < end; ++i)
            s[i] = UpperChar(s[i]);
    }
    for (std::size_t i = 3; i < s.size(); ++i) {
        const char16_t prev = s[i - 1];
        // In a registry path, a backslash followed by two blanks ends the capitalising; everything
        // from there stays as TrimLower left it.
        if (registry && prev == u'\\' && i + 1 < s.size() && s[i] == u' ' && s[i + 1] == u' ') break;
        if (prev == u'\\' || prev == u' ') s[i] = UpperChar(s[i]);
    }
    return s;
}

namespace {
std::u16string Trimmed(std::u16string_view s) {
    while (!s.empty() && IsWhiteSpaceChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhiteSpaceChar(s.back()))
        s.remove_suffix(1);
    return std::u16string(s);
}
} // namespace

std::u16string ParentPath(std::u16string_view p) {
    if (p.size() < 2) return {};
    bool nonBlankAfter = !p.empty() && p.back() != u' ';
    for (std::size_t i = p.size() - 1; i-- > 0;) {
        if (p[i] == u'\\' && nonBlankAfter) return Trimmed(p.substr(0, i + 1));
        if (p[i] != u' ') nonBlankAfter = true;
    }
    return {};
}

std::u16string LastPathName(std::u16string_view p) {
    while (!p.empty() && (p.back() == u' ' || p.back() == u'\\'))
        p.remove_suffix(1);
    const auto slash = p.rfind(u'\\');
    if (slash != std::u16string_view::npos) p.remove_prefix(slash + 1);
    while (!p.empty() && (p.front() == u' ' || p.front() == u'\\'))
        p.remove_prefix(1);
    return std::u16string(p);
}

namespace {

// Takes the part after the last dot, but only when that dot follows the last backslash or colon.
// The part is cut at its first blank, then outer dots and blanks are stripped and it is
// uppercased. "c:\a\b.zip => x" gives "ZIP". "c:\a\b => 12:30.5" gives nothing, because the colon
// comes after the dot.
std::u16string ExtensionOf(std::u16string_view Text) {
    const auto delim = Text.find_last_of(u"\\:");
    const auto dot = Text.rfind(u'.');
    if (dot == std::u16string_view::npos || (delim != std::u16string_view::npos && dot < delim)) return {};
    std::u16string_view e = Text.substr(dot);
    while (!e.empty() && IsWhiteSpaceChar(e.front()))
        e.remove_prefix(1);
    const auto blank = e.find(u' ');
    if (blank != std::u16string_view::npos) e = e.substr(0, blank);
    while (!e.empty() && (e.front() == u' ' || e.front() == u'.'))
        e.remove_prefix(1);
    while (!e.empty() && (e.back() == u' ' || e.back() == u'.'))
        e.remove_suffix(1);
    return UpperCase(e);
}

} // namespace

TSearchResult MakeSearchResult(const TFoundItem& Item, const TResultTypeNames& Names,
                               const std::function<std::uint64_t(std::u16string_view)>& FileSize) {
    // Indexed by Kind minus soEntry_REG_BINARY, so this order must follow the order of the
    // soEntry_REG_* values from REG_BINARY to REG_NONE.
    static const char16_t* const regTypes[] = {u": REG_BINARY",    u": REG_DWORD",    u": REG_QWORD",
                                               u": REG_EXPAND_SZ", u": REG_MULTI_SZ", u": REG_SZ",
                                               u": REG_LINK",      u": REG_NONE"};
    const std::uint8_t Kind = Item.Kind;
    TSearchResult r;
    // Kinds 0 to 2 keep their value as icon index; every larger kind is shown as an entry (3).
    r.IconIndex = Kind <= 2 ? Kind : 3;
    if (Kind == soFile) {
        // An archive hit shows as "archive => inner name", its name being the inner name's last part.
        const std::u16string text = Item.InnerName.empty() ? Item.Path : Item.Path + u" => " + Item.InnerName;
        r.ItemTypeStr = Names.File;
        const std::u16string ext = ExtensionOf(text);
        if (!ext.empty()) r.ItemTypeStr += u": " + ext;
        // A drive's ":" counts only in the file's own path: a value after " => " (a date taken) may
        // hold one too.
        auto cut = text.rfind(u'\\');
        // Only Item.Path is searched for the colon. If it lies after the last backslash of the
        // whole text, the name starts after it.
        const auto colon = Item.Path.rfind(u':');
        if (colon != std::u16string::npos && (cut == std::u16string::npos || colon > cut)) cut = colon;
        // Neither a backslash nor a usable colon: the whole text is the name and Path stays empty.
        if (cut == std::u16string::npos) {
            r.Name = text;
        } else {
            r.Name = text.substr(cut + 1);
            // For Path "c:\a\b.zip" and InnerName "sub\x.txt", Name is "x.txt" and Path is the
            // display form of "c:\a\b.zip => sub\".
            r.Path = DisplayPath(std::u16string_view(text).substr(0, cut + 1));
        }
        r.ItemType = itFile;
        // The size is asked for with the whole text, including " => inner name" for an archive
        // hit. It is 0 when no callback is given.
        r.FileSize = FileSize ? FileSize(text) : 0;
        r.Hit = Item.Hit;
    } else if (Kind == soFolder || Kind == soKey) {
        r.ItemTypeStr = Kind == soFolder ? Names.Folder : Names.Key;
        r.Name = DisplayPath(LastPathName(Item.Path));
        r.Path = DisplayPath(ParentPath(Item.Path));
        r.ItemType = Kind == soFolder ? itFolder : itKey;
    } else {
        r.ItemTypeStr = Names.Entry;
        // A kind outside the registry data-type range keeps the bare entry type name.
        if (Kind >= soEntry_REG_BINARY && Kind <= soEntry_REG_NONE)
            r.ItemTypeStr += regTypes[Kind - soEntry_REG_BINARY];
        r.Name = Item.EntryName;
        if (!Item.Path.empty()) {
            std::u16string key = Item.Path;
            if (key.back() != u'\\') key += u'\\';
            r.Path = DisplayPath(key);
        }
        r.EntryValue = Item.EntryValue;
        r.ItemType = itEntry;
    }
    return r;
}

std::u16string ResultFullPath(const TSearchResult& R) {
    if (R.ItemType == itEntry) return R.Path + u" : " + R.Name;
    return R.Path + R.Name;
}

} // namespace kw
