// Planning of the work units of one search.
#include "search/WorkUnits.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "matching/TermMatchers.h"
#include "search/SearchTexts.h"

#include <algorithm>

namespace kw {

namespace {

std::u16string ParentOf(std::u16string_view p) {
    // The part up to and including the backslash before the last component.
    if (p.size() < 2) return {};
    // The last character is ignored so that a trailing backslash is not the split point.
    // "c:\windows\system32\" finds the backslash at index 10 and gives "c:\windows\"; "c:\" gives
    // an empty text.
    const auto pos = p.substr(0, p.size() - 1).rfind(u'\\');
    if (pos == std::u16string_view::npos) return {};
    return std::u16string(p.substr(0, pos + 1));
}

// Comparison is exact, so case counts.
bool Contains(const TStringList& List, std::u16string_view s) {
    return std::find(List.begin(), List.end(), s) != List.end();
}

} // namespace

const TStringList& SplitPathList() {
    // Every entry is lower-case with a trailing backslash, matching the PathWithSlashLower form
    // the units take.
    static const TStringList list = {
        u"c:\\windows\\",
        u"c:\\windows\\system32\\",
        u"c:\\windows\\winsxs\\",
        u"c:\\windows\\syswow64\\",
        u"c:\\windows\\servicing\\",
        u"c:\\program files\\",
        u"c:\\program files (x86)\\",
        u"c:\\program files\\microsoft\\",
        u"c:\\program files (x86)\\microsoft\\",
        u"c:\\users\\",
        u"hkey_local_machine\\software\\",
        u"hkey_local_machine\\software\\wow6432node\\",
        u"hkey_local_machine\\software\\microsoft\\",
        u"hkey_local_machine\\software\\microsoft\\windows\\currentversion\\installer\\",
        u"hkey_local_machine\\software\\microsoft\\windows\\currentversion\\installer\\userdata\\",
        u"hkey_local_machine\\software\\clients\\",
        u"hkey_current_user\\software\\",
        u"hkey_current_user\\software\\wow6432node\\",
        u"hkey_current_user\\software\\microsoft\\",
        u"hkey_current_user\\software\\clients\\",
        u"hkey_current_user\\software\\microsoft\\windows\\currentversion\\installer\\",
        u"hkey_current_user\\software\\microsoft\\windows\\currentversion\\installer\\userdata\\",
        u"hkey_classes_root\\local settings\\",
        u"hkey_classes_root\\appid\\",
        u"hkey_classes_root\\activatableclasses\\",
        u"hkey_classes_root\\clsid\\",
        u"hkey_classes_root\\unmarshalers\\",
        u"hkey_classes_root\\systemfileassociations\\",
        u"hkey_classes_root\\record\\",
        u"hkey_classes_root\\mime\\",
        u"hkey_classes_root\\mediafoundation\\",
        u"hkey_classes_root\\extensions\\",
        u"hkey_classes_root\\installer\\",
        u"hkey_classes_root\\installer\\assemblies\\",
        u"hkey_classes_root\\installer\\dependencies\\",
        u"hkey_classes_root\\installer\\features\\",
        u"hkey_classes_root\\installer\\products\\",
        u"hkey_classes_root\\devicedisplayobject\\",
        u"hkey_classes_root\\typelib\\",
        u"hkey_classes_root\\interface\\",
        u"hkey_classes_root\\appusermodelid\\",
        u"hkey_classes_root\\wow6432node\\",
    };
    return list;
}

bool IsSplitParent(std::u16string_view Path) {
    static const TStringList parents = [] {
        TStringList p;
        for (const auto& s : SplitPathList()) {
            std::u16string parent = ParentOf(s);
            if (!Contains(p, parent)) p.push_back(std::move(parent));
        }
        return p;
    }();
    // Path is lower-cased but neither trimmed nor given a backslash, so callers pass the
    // normalised form.
    return Contains(parents, LowerCase(Path));
}

bool IsRegistryUnit(std::u16string_view Path) {
    // Any text that starts with "hkey_" after trimming is treated as registry, whatever follows.
    return StartsText(u"hkey_", TrimLower(Path));
}

bool IsUnderAnyPath(std::u16string_view Path, const TStringList& List) {
    // Empty entries are skipped, since an empty prefix would match every path.
    for (const auto& e : List)
        if (!e.empty() && StartsText(e, Path)) return true;
    return false;
}

TStringList BuildWorkUnits(int Depth, const TStringList& Sources, const TStringList& Excludes, bool FileKinds,
                           bool RegistryKinds, IWorkUnitLister& Lister) {
    // Units are split only for a depth of 5 or more.
    const bool split = Depth >= 5;
    TStringList regEx, fsEx;
    // Excludes are normalised and split by kind, so each source is checked only against excludes
    // of its own kind.
    for (const auto& e : Excludes) {
        const std::u16string x = PathWithSlashLower(e);
        (IsRegistryUnit(x) ? regEx : fsEx).push_back(x);
    }
    TStringList units;
    for (const auto& src : Sources) {
        const std::u16string s = PathWithSlashLower(src);
        // Sources shorter than 3 characters after trimming, such as "c:", are skipped.
        if (TrimLower(src).size() < 3) continue;
        const bool reg = IsRegistryUnit(s);
        const TStringList& ex = reg ? regEx : fsEx;
        if (!(reg ? RegistryKinds : FileKinds) || IsUnderAnyPath(s, ex)) continue;
        units.push_back(s);
        // The children of a split parent become units of their own, but only when there are at
        // most 50 of them.
        if (split && IsSplitParent(s)) {
            const TStringList kids = reg ? Lister.ListSubkeys(s) : Lister.ListSubfolders(s);
            if (kids.size() <= 50)
                for (const auto& k : kids)
                    if (!IsUnderAnyPath(k, ex)) units.push_back(k);
        }
    }
    if (split && Contains(units, u"c:\\users\\"))
        for (const auto& k : Lister.ListSubfolders(u"c:\\users\\"))
            if (!IsUnderAnyPath(k, fsEx)) units.push_back(k);
    // Listed children are normalised too, so the sort and the prefix tests below compare like with
    // like.
    for (auto& u : units)
        u = PathWithSlashLower(u);
    if (split)
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (!IsSplitParent(units[i])) continue;
            const std::u16string parent = units[i];
            for (const auto& b : SplitPathList())
                if (b.rfind(parent, 0) == 0 && !Contains(units, b)) units.push_back(b);
        }
    SortUniqueText(units);
    // Dropping after the sort also removes added children that fall inside an exclude.
    std::erase_if(
        units, [&](const std::u16string& u) { return IsUnderAnyPath(u, IsRegistryUnit(u) ? regEx : fsEx); });
    return units;
}

void PruneWorkUnits(TStringList& Units, const TStringList& SearchTerms, const TStringList& IgnoreTerms,
                    TPruneScope Scope) {
    for (const auto& ig : IgnoreTerms) {
        // A plain, non-empty ignore term removes the units that ContainsText matches against it;
        // masks and regular expressions are skipped.
        if (IsMaskTerm(ig) || IsRegExTerm(ig) || ig.empty()) continue;
        std::erase_if(Units, [&](const std::u16string& u) { return ContainsText(ig, u); });
    }
    // Both rules below read the term as a path; inside a file it is only text.
    if (Scope != psNamesOnly || SearchTerms.size() != 1) return;
    const std::u16string& t = SearchTerms.front();
    if (IsRegExTerm(t)) return;
    if (!IsMaskTerm(t) && !IsValidLocalPath(t)) {
        std::u16string_view core = t;
        while (!core.empty() && (core.front() == u' ' || core.front() == u'\\'))
            core.remove_prefix(1);
        while (!core.empty() && (core.back() == u' ' || core.back() == u'\\'))
            core.remove_suffix(1);
        if (!IsValidLocalPath(u"c:\\" + std::u16string(core)))
            std::erase_if(Units, [](const std::u16string& u) { return !IsRegistryUnit(u); });
    }
    // A term that starts with a valid local path keeps only the file units under its parent
    // folder. For "c:\windows\*.dll", the cut at "*" gives "c:\windows\", appending "x" keeps that
    // folder as the parent, and the parent is "c:\windows\". Registry units stay.
    if (t.size() >= 4 && IsValidLocalPath(std::u16string_view(t).substr(0, 4))) {
        auto cutTrim = [](std::u16string s, char16_t c) {
            const auto p = s.find(c);
            if (p != std::u16string::npos) s.resize(p);
            while (!s.empty() && IsWhiteSpaceChar(s.back()))
                s.pop_back();
            while (!s.empty() && IsWhiteSpaceChar(s.front()))
                s.erase(s.begin());
            return s;
        };
        const std::u16string parent = ParentOf(cutTrim(cutTrim(t, u'*'), u'?') + u"x");
        if (IsValidLocalPath(parent))
            std::erase_if(
                Units, [&](const std::u16string& u) { return !IsRegistryUnit(u) && !StartsText(parent, u); });
    }
}

TStartPathCheck CheckStartPaths(const TStringList& Sources, bool FileKinds, bool RegistryKinds,
                                IWorkUnitLister& Lister) {
    TStartPathCheck check;
    // Only sources of a searched kind and at least 3 characters count. Refusal needs at least one
    // of them, and all of them missing; with none counted the check passes.
    std::size_t searched = 0;
    for (const auto& src : Sources) {
        if (TrimLower(src).size() < 3) continue;
        const std::u16string s = PathWithSlashLower(src);
        if (!(IsRegistryUnit(s) ? RegistryKinds : FileKinds)) continue;
        ++searched;
        if (!Lister.Exists(s)) check.Notices.push_back({lkMissingPath, 0, 0, s});
    }
    check.Refused = searched > 0 && check.Notices.size() == searched;
    if (check.Refused)
        check.RefusalText = Translate(u"None of the start paths exists.", "Kwensa.error-no-existing-source");
    return check;
}

TStringList BuildSkipList(std::u16string_view Unit, const TStringList& Excludes, const TStringList& Units) {
    // Excludes and other units that start with this unit go into its skip list, so nested units
    // are not walked twice. "x != u" keeps a unit from skipping itself: unit "c:\" with unit
    // "c:\windows\" skips "c:\windows\".
    const std::u16string u = TrimLower(Unit);
    TStringList skip;
    for (const auto& e : Excludes) {
        std::u16string x = TrimLower(e);
        if (x.rfind(u, 0) == 0) skip.push_back(std::move(x));
    }
    for (const auto& other : Units) {
        std::u16string x = TrimLower(other);
        if (x != u && x.rfind(u, 0) == 0) skip.push_back(std::move(x));
    }
    SortUniqueText(skip);
    ReducePathList(skip);
    return skip;
}

} // namespace kw
