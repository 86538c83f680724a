// The registry walker and the data-to-text rules of registry entries.
#include "walkers/RegistryWalker.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "matching/SearchEngine.h"

#include <cstdio>
#include <exception>

namespace kw {

namespace {

// Longest value text shown, not counting the appended "...".
constexpr std::size_t MaxValueText = 128;

bool IsControlChar(char16_t c) {
    // Catches C0 controls, DEL and the C1 range.
    return c < 32 || (c >= 0x7F && c <= 0x9F);
}

// Widens byte by byte. It is used here only on ASCII text from snprintf and literals.
std::u16string Ascii(const char* s) {
    std::u16string out;
    while (*s)
        out += static_cast<char16_t>(static_cast<unsigned char>(*s++));
    return out;
}

} // namespace

std::uint8_t RegTypeToKind(std::uint32_t DataType) {
    switch (DataType) {
    case rdtString:
        return soEntry_REG_SZ;
    case rdtExpandString:
        return soEntry_REG_EXPAND_SZ;
    case rdtBinary:
        return soEntry_REG_BINARY;
    case rdtDword:
        return soEntry_REG_DWORD;
    case rdtLink:
        return soEntry_REG_LINK;
    case rdtMultiString:
        return soEntry_REG_MULTI_SZ;
    case rdtQword:
        return soEntry_REG_QWORD;
    default:
        // Big-endian DWORD, resource list, REG_NONE and any unknown type all fall here.
        return soEntry_REG_NONE;
    }
}

// Example: 200 visible characters become the first 128 plus "...", 131 in all. If the 128th is a
// high surrogate, the result is 127 characters plus "...".
std::u16string CleanValueText(std::u16string_view Text) {
    Text = TrimBlanks(Text);
    std::u16string out;
    out.reserve(std::min(Text.size(), MaxValueText + 3));
    // Control characters are removed before the length is measured, so tabs and newlines never
    // count toward the limit.
    for (char16_t c : Text)
        if (!IsControlChar(c)) out += c;
    if (out.size() > MaxValueText) {
        std::size_t keep = MaxValueText;
        // Never leave half of a surrogate pair in front of the ellipsis.
        if (out[keep - 1] >= 0xD800 && out[keep - 1] <= 0xDBFF) --keep;
        out.resize(keep);
        out += u"...";
    }
    return out;
}

namespace {

// Reads the UTF-16 code units of Data from code unit From, up to the first zero or the data's end.
std::u16string StringAt(std::span<const std::uint8_t> Data, std::size_t& From) {
    std::size_t units = Data.size() / 2;
    std::u16string s;
    while (From < units) {
        // Little-endian code units. An odd trailing byte is ignored because units is the size
        // divided by 2.
        char16_t c = static_cast<char16_t>(Data[From * 2] | (Data[From * 2 + 1] << 8));
        ++From;
        // From has already moved past the zero, so the next call starts at the following string.
        if (c == 0) break;
        s += c;
    }
    return s;
}

} // namespace

std::u16string RegDataString(std::span<const std::uint8_t> Data) {
    std::size_t from = 0;
    return StringAt(Data, from);
}

std::vector<std::u16string> RegDataStrings(std::span<const std::uint8_t> Data, std::size_t MaxCount) {
    std::vector<std::u16string> list;
    std::size_t from = 0, units = Data.size() / 2;
    while (from < units && list.size() < MaxCount) {
        std::u16string s = StringAt(Data, from);
        // An empty string, the double zero at the end of a multi-string, ends the list. Example:
        // "a\0b\0\0" gives {"a", "b"}.
        if (s.empty()) break;
        list.push_back(std::move(s));
    }
    return list;
}

std::u16string RegDataDword(std::span<const std::uint8_t> Data) {
    // Data shorter than four bytes gives empty text, which never matches.
    if (Data.size() < 4) return {};
    // Little endian: the bytes 10 27 00 00 (hex) give "10000".
    std::uint32_t v = static_cast<std::uint32_t>(Data[0]) | (static_cast<std::uint32_t>(Data[1]) << 8) |
                      (static_cast<std::uint32_t>(Data[2]) << 16) |
                      (static_cast<std::uint32_t>(Data[3]) << 24);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(v));
    return Ascii(buf);
}

TMatchKind EntryDataText(std::uint32_t DataType, std::span<const std::uint8_t> Data, std::u16string& Text,
                         bool Query, TSearchObjects SearchFor, const TRegQuery& Match, TRegistry& Registry) {
    Text.clear();
    TMatchKind result = Match_None;
    // Display text only, and the result stays Match_None. A multi-string shows only its first
    // string.
    if (!Query) {
        switch (DataType) {
        case rdtString:
        case rdtExpandString:
            Text = RegDataString(Data);
            break;
        case rdtDword:
            Text = RegDataDword(Data);
            break;
        case rdtMultiString: {
            std::vector<std::u16string> list = RegDataStrings(Data, 1);
            if (!list.empty()) Text = std::move(list.front());
            break;
        }
        default:
            break;
        }
    } else if (SearchFor.Contains(static_cast<TSearchObject>(RegTypeToKind(DataType)))) {
        switch (DataType) {
        case rdtString:
            Text = RegDataString(Data);
            result = Match(Text);
            break;
        case rdtExpandString: {
            Text = RegDataString(Data);
            result = Match(Text);
            // The expanded form is tried only when the raw text did not match. It replaces Text
            // whenever expansion changed something, matched or not.
            if (result == Match_None) {
                std::u16string expanded = Registry.ExpandEnvironment(Text);
                if (!expanded.empty() && expanded != Text) {
                    result = Match(expanded);
                    Text = std::move(expanded);
                }
            }
            break;
        }
        case rdtDword:
            Text = RegDataDword(Data);
            result = Match(Text);
            break;
        case rdtMultiString:
            // The first string that gets any decision, Search or Ignore, becomes the text and the
            // result. If none does, Text stays empty.
            for (std::u16string& s : RegDataStrings(Data)) {
                TMatchKind m = Match(s);
                if (m != Match_None) {
                    Text = std::move(s);
                    result = m;
                    break;
                }
            }
            break;
        // Binary, QWORD and link data are never matched as text.
        default:
            break;
        }
    }
    // Cleaning runs after matching, so matching sees the untrimmed, uncut text.
    Text = CleanValueText(Text);
    return result;
}

// ---- the walker -----------------------------------------------------------------------------------

TSearchThreadReg::TSearchThreadReg(ISearchThreadHost& Host, TRegistry& Registry,
                                   const TSearchThreadParams& Params)
    : TSearchThread(Host, Params, true), FRegistry(Registry) {
    // Wraps the engine so that EntryDataText can take any TRegQuery.
    FQuery = [this](std::u16string_view s) { return FSearchEngine->Query(s); };
}

TSearchThreadReg::~TSearchThreadReg() = default;

void TSearchThreadReg::Execute() {
    FSearchKeyCount = 0;
    FSearchKeyCount0 = 0;
    try {
        // Example: "hkey_current_user\software" gives p "HKEY_CURRENT_USER\SOFTWARE\", with root
        // "HKEY_CURRENT_USER" and rest "SOFTWARE\". The appended "\" guarantees the find below
        // succeeds.
        std::u16string p = UpperCase(FPath) + u'\\';
        PostLog(u"<start> " + p);
        FHost.Sleep(500);
        std::size_t slash = p.find(u'\\');
        std::u16string root = p.substr(0, slash);
        std::u16string rest = p.substr(slash + 1);
        // HKEY_USERS is walked like the other hives: a user who types it expects it searched.
        TRegRoot hive = RegRootFromName(root);
        // An unknown hive name walks nothing, and then WalkComplete decides what is reported.
        if (hive != TRegRoot::rrNone) SearchRegKey(nullptr, hive, rest, 0, root + u'\\');
        FHost.Sleep(500);
        if (WalkComplete()) {
            PostLog(u"<end> " + p);
            RecordPathCount(FSearchKeyCount);
        } else if (!StopRequested()) {
            PostNotice(wnTimeLimit, FPath);
        }
        PostProgress(true);
    } catch (...) {
        // Nothing escapes a worker; the end message below still tells the session the unit is done.
    }
    PostThreadEnd();
}

void TSearchThreadReg::PostRegistryError(const char* What, TRegStatus Code, const std::u16string& Prefix,
                                         const std::u16string& SubPath) {
    char head[64];
    // Example: status 5 prints as "0x00000005 (5)".
    std::snprintf(head, sizeof head, "REGISTRY> ERROR 0x%.8x (%d) ", static_cast<unsigned>(Code),
                  static_cast<int>(Code));
    PostLog(Ascii(head) + Ascii(What) + u" \"" + Prefix + SubPath + u'"');
}

void TSearchThreadReg::SearchRegKey(TRegKey* Parent, TRegRoot Root, const std::u16string& SubPath, int Depth,
                                    const std::u16string& Prefix) {
    std::u16string full = Prefix + SubPath;
    if (full.empty() || full.back() != u'\\') full += u'\\';
    if (!CanEnterPath(full, Depth, true)) return;
    // Only the top key is opened by hive and path; each deeper key opens from its parent by its
    // name alone.
    std::unique_ptr<TRegKey> key = Parent ? Parent->OpenSubkey(SubPath) : FRegistry.OpenRead(Root, SubPath);
    // Returning here also skips the progress post.
    if (!key) return; // missing or access denied: skipped without a word, and not counted
    ++FSearchKeyCount;
    ++FSearchKeyCount0;
    PostProgress(false);

    TRegKeyInfo info;
    TRegStatus st = key->QueryInfo(info);
    // RegMoreData is accepted, because the counts are still filled in.
    if (st != RegOk && st != RegMoreData) {
        FLastError = st;
        PostRegistryError("searching", st, Prefix, SubPath);
        return;
    }

    // Values are read only when entry names or data are searched.
    if (info.Values > 0 && (FSearchFor.Contains(soEntry) || FSearchFor.Contains(soData)))
        SearchEntries(*key, full, Prefix, SubPath, info);

    // Subkeys are always listed, whatever is searched, so that deeper keys are reached.
    if (info.SubKeys > 0) {
        // The name buffer is kept across keys and only ever grows.
        if (FSubkeyName.size() < std::size_t{info.MaxSubKeyLen} + 1)
            FSubkeyName.resize(std::size_t{info.MaxSubKeyLen} + 1);
        for (std::uint32_t i = 0; i < info.SubKeys; ++i) {
            Yield();
            // Breaking early leaves the walk incomplete, and Execute then posts the time-limit
            // notice instead of the end line.
            if (StopRequested() || TimeIsUp()) break;
            try {
                std::uint32_t len = 0;
                st = ReadSubkeyNameGrowing(*key, i, FSubkeyName, len);
                if (st != RegOk) {
                    FLastError = st;
                    // One unreadable subkey is skipped; the rest are still listed.
                    continue;
                }
                std::u16string name(FSubkeyName.data(), len);
                if (TrimBlanks(name).empty()) continue;
                std::u16string sub = full + name + u'\\';
                if (FSearchFor.Contains(soKey)) {
                    TMatchKind k = FQuery(name);
                    if (k == Match_Ignore) continue; // the whole subtree goes with it
                    if (k == Match_Search) PostResult({soKey, sub, {}, {}, {}});
                }
                // The child gets this key's full text as its prefix and the bare name as its path,
                // so its own full text is full + name + "\".
                if (CanEnterPath(sub, Depth + 1, false)) SearchRegKey(key.get(), Root, name, Depth + 1, full);
            } catch (const std::exception& e) {
                PostRegistryError("enumerating subkeys for", FLastError, Prefix, SubPath);
                PostLog(u"  " + Utf8ToUtf16(e.what()));
            }
        }
    }
}

void TSearchThreadReg::SearchEntries(TRegKey& Key, const std::u16string& Full, const std::u16string& Prefix,
                                     const std::u16string& SubPath, const TRegKeyInfo& Info) {
    if (FValueName.size() < std::size_t{Info.MaxValueNameLen} + 1)
        FValueName.resize(std::size_t{Info.MaxValueNameLen} + 1);
    // The data buffer starts at no more than MaxRegBuffer; ReadValueGrowing grows it when a value
    // no longer fits.
    if (FValueData.size() < Info.MaxValueLen)
        FValueData.resize(std::min<std::size_t>(Info.MaxValueLen, MaxRegBuffer));
    std::u16string text;
    for (std::uint32_t i = 0; i < Info.Values; ++i) {
        Yield();
        if (StopRequested() || TimeIsUp()) break;
        try {
            std::uint32_t nameLen = 0, type = 0, dataLen = 0;
            TRegStatus st = ReadValueGrowing(Key, i, FValueName, nameLen, type, FValueData, dataLen);
            if (st != RegOk) {
                FLastError = st;
                continue;
            }
            std::uint8_t kind = RegTypeToKind(type);
            if (!FSearchFor.Contains(static_cast<TSearchObject>(kind)))
                continue; // entries of unchosen data types are matched neither by name nor by data
            // The default value, whose name is empty, is reported and matched as "@".
            std::u16string name = nameLen ? std::u16string(FValueName.data(), nameLen) : std::u16string(u"@");
            std::span<const std::uint8_t> data(FValueData.data(), dataLen);
            // Names are queried only when entries are searched; otherwise only data can match.
            TMatchKind m = FSearchFor.Contains(soEntry) ? FQuery(name) : Match_None;
            // A name match reports the entry with its display text; its data is not matched.
            if (m == Match_Search) {
                EntryDataText(type, data, text, false, FSearchFor, FQuery, FRegistry);
                PostResult({static_cast<TSearchObject>(kind), Full, name, text, {}});
            } else if (m != Match_Ignore && FSearchFor.Contains(soData)) {
                if (EntryDataText(type, data, text, true, FSearchFor, FQuery, FRegistry) == Match_Search)
                    PostResult({static_cast<TSearchObject>(kind), Full, name, text, {}});
            }
        } catch (const std::exception& e) {
            PostRegistryError("enumerating values for", FLastError, Prefix, SubPath);
            PostLog(u"  " + Utf8ToUtf16(e.what()));
        }
    }
}

} // namespace kw
