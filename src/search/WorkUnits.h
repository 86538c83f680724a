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
};

// Built-in folders and keys that become units of their own when a start path contains them.
const TStringList& SplitPathList();
bool IsSplitParent(std::u16string_view Path);

TStringList BuildWorkUnits(int Depth, const TStringList& Sources, const TStringList& Excludes, bool FileKinds,
                           bool RegistryKinds, IWorkUnitLister& Lister);
void PruneWorkUnits(TStringList& Units, const TStringList& SearchTerms, const TStringList& IgnoreTerms);
TStringList BuildSkipList(std::u16string_view Unit, const TStringList& Excludes, const TStringList& Units);
bool IsUnderAnyPath(std::u16string_view Path, const TStringList& List);

bool IsRegistryUnit(std::u16string_view Path);

} // namespace kw
