// Work-unit planning: the user's start paths cut into the units that get one worker each, the
// units the terms rule out dropped, and each unit's list of paths its worker must not enter.
#pragma once

#include "search/SearchPaths.h"

#include <string>
#include <string_view>

namespace kw {

// Lists the immediate children the planner splits off; both give full paths ending with "\" and an
// empty list when the folder or key cannot be opened.
class IWorkUnitLister {
public:
    virtual ~IWorkUnitLister() = default;
    virtual TStringList ListSubfolders(std::u16string_view Path) = 0;
    virtual TStringList ListSubkeys(std::u16string_view Path) = 0;
    // Whether the folder or key Path (ending with "\") can be opened. A lister that cannot tell
    // says yes, so that a start path is never refused for want of an answer.
    virtual bool Exists(std::u16string_view /*Path*/) { return true; }
};

// Built-in folders and keys that become units of their own when a start path contains them.
const TStringList& SplitPathList();
bool IsSplitParent(std::u16string_view Path);

TStringList BuildWorkUnits(int Depth, const TStringList& Sources, const TStringList& Excludes, bool FileKinds,
                           bool RegistryKinds, IWorkUnitLister& Lister);

// What items are matched on. A term rules out folders by the paths they could hold only when names
// alone are matched: file content and metadata may hold any text, "key:value" or "12:30" included.
enum TPruneScope : std::uint8_t { psNamesOnly, psNamesAndInside };
// Scope psNamesOnly only when neither content nor metadata is searched.
void PruneWorkUnits(TStringList& Units, const TStringList& SearchTerms, const TStringList& IgnoreTerms,
                    TPruneScope Scope = psNamesAndInside);

// The start paths of a searched kind that do not exist, as notices (lkMissingPath, one per path);
// Refused when not one of them exists, and RefusalText then says so for the error box.
struct TStartPathCheck {
    TLimitNotices Notices;
    bool Refused = false;
    std::u16string RefusalText;
};
TStartPathCheck CheckStartPaths(const TStringList& Sources, bool FileKinds, bool RegistryKinds,
                                IWorkUnitLister& Lister);

TStringList BuildSkipList(std::u16string_view Unit, const TStringList& Excludes, const TStringList& Units);
bool IsUnderAnyPath(std::u16string_view Path, const TStringList& List);

bool IsRegistryUnit(std::u16string_view Path);

} // namespace kw
