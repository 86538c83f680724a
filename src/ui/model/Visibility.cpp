// The rules of what the main window shows.
#include "ui/model/Visibility.h"

#include "core/ContentKinds.h"
#include "core/TextCompare.h"
#include "matching/TermMatchers.h"

namespace kw::ui {

int CountLines(const std::vector<std::u16string>& Lines) {
    int n = 0;
    for (const auto& l : Lines)
        if (!TrimLower(l).empty()) ++n;
    return n;
}

TShownParts ShownParts(const TSearchForm& F, const TWindowSettings& W, const TWindowState& S) {
    TShownParts r;
    const bool searching = S.AppState == asSearching;
    const bool tips = !W.chkHideTips;
    const bool anyKind = F.chkFiles || F.chkFolders || F.chkKeys || F.chkEntries;

    r.Sources = r.Natural = anyKind;
    // The logic row needs two or more non-blank lines.
    r.Logic = anyKind && CountLines(F.memSearch) > 1;
    bool patterns = false;
    // Any mask or expression line, in any position, turns proximity off.
    for (const auto& t : F.memSearch)
        if (IsMaskTerm(t) || IsRegExTerm(t)) patterns = true;
    // Proximity counts words between plain terms: masks and expressions have no words to count.
    r.Proximity = r.Logic && !F.rdLogicOr && !patterns;
    r.ProximityBox = r.Proximity && F.chkProximity;
    r.OrTip = r.Logic && tips && F.rdLogicOr;
    // With proximity on, the AND tip gives way to the one that explains the distance.
    r.AndTip = r.Logic && tips && !F.rdLogicOr && !r.ProximityBox;
    r.AndProximityTip = r.Logic && tips && !F.rdLogicOr && r.ProximityBox;
    r.NaturalCharsTip = anyKind && tips && F.chkIgnoreSpecialChars;
    r.NaturalAccentsTip = anyKind && tips && F.chkIgnoreAccents;
    r.NaturalDerivedTip = anyKind && tips && F.chkLemmatize;
    r.AdminTip = tips && !S.IsUserAdmin;
    r.Tips = tips;
    r.FileOptions = F.chkFiles;
    r.EntryOptions = F.chkEntries;
    r.SizeRow = F.chkFileSearchBySize;
    r.ExtBox = F.chkFileExt;
    r.ContentRows = F.chkSearchByContent;
    bool archives = false, docs = false;
    for (const TContentKind& k : ContentKinds())
        if (F.*k.Box) (k.ByName ? archives : docs) = true;
    // The hint tells archives from documents: it is only needed where both are searched.
    r.ZipHint = r.ContentRows && archives && docs;
    r.TextExts = r.ContentRows && F.chkContentTxt;
    r.TypeRows = F.chkEntryType;
    r.FontSizeBox = W.chkUseCustomFontSize;
    r.StandardFrame = W.chkUseNormalWindow;

    r.Tabs[pgSearch] = r.Tabs[pgIgnore] = true;
    // The saved tab is hidden while searching, and otherwise shown when tips are on or a saved
    // search exists.
    r.Tabs[pgSaved] = !searching && (tips || S.SavedSearches > 0);
    // Results and log show from the first search on.
    r.Tabs[pgResults] = r.Tabs[pgLog] = S.AppState != asPreSearch;
    r.Tabs[pgSettings] = r.Tabs[pgAbout] = !searching;
    const TPageIndex a = S.ActivePage;
    // Of the pages, Search, Ignore and Log count as start pages.
    const bool startPage = a != pgSettings && a != pgResults && a != pgSaved && a != pgAbout;
    r.Start = !searching && startPage;
    // Stop shows only while searching and not closing, and never together with Start.
    r.Stop = !r.Start && searching && !S.Closing;
    r.Progress = searching && S.ShowProgress;
    const bool savedListShown = S.SavedSearches > 0;
    // Saving needs results, a page other than settings, not the saved page with its list shown,
    // and at least one non-blank term.
    r.SaveSearch = S.AppState == asResults && a != pgSettings && !(a == pgSaved && savedListShown) &&
                   CountLines(F.memSearch) > 0;
    // The save-before-start button takes the place of the after-results one and never shows with
    // it.
    r.StartSave = r.Start && !r.SaveSearch;
    r.Load = !searching && a == pgSaved && savedListShown && S.SavedSelected;
    r.SaveSettings = !searching && a == pgSettings && S.SettingsChanged;
    r.RestoreSettings = r.SaveSettings && S.SettingsChanged;
    r.RestoreSources = S.SourcesDiffer;
    r.RestoreExcludes = S.ExcludesDiffer;
    r.Locked = searching;
    // The big-search option doubles the four boxes from 150 to 300 pixels at 96 DPI.
    r.BoxHeight96 = W.chkUseBigSearch ? 300 : 150;
    return r;
}

} // namespace kw::ui
