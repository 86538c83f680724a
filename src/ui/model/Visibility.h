// Which parts of the main window are shown, as a rule over plain data: the search form as the
// controls hold it, the window's stored options and the application's state in, the parts out.
// The window applies the answer after every change; the rules are tested without a window.
#pragma once

#include "config/SettingsCatalogue.h"
#include "core/SearchForm.h"
#include "search/SearchSession.h"

#include <array>

namespace kw::ui {

enum TPageIndex : int { pgResults, pgSearch, pgSaved, pgIgnore, pgLog, pgSettings, pgAbout, pgCount };

// What the rules read besides the form and the stored options.
struct TWindowState {
    TAppState AppState = asPreSearch;
    TPageIndex ActivePage = pgSearch;
    int SavedSearches = 0;
    // The session shows its progress bar (a search with a known amount of work).
    bool ShowProgress = false;
    bool Closing = false;
    // The settings-changed test, and whether the path boxes differ from the defaults of the kinds.
    bool SettingsChanged = false;
    bool SourcesDiffer = false, ExcludesDiffer = false;
    // The saved-search list has a selection.
    bool SavedSelected = false;
    // Without administrator rights some places cannot be searched: a tip says so.
    bool IsUserAdmin = true;
};

struct TShownParts {
    // Search page.
    bool Sources = false, Natural = false; // both need a kind to search for
    bool Logic = false;                    // caption and OR/AND row: more than one term
    bool Proximity = false, ProximityBox = false;
    bool OrTip = false, AndTip = false, AndProximityTip = false;
    // Under the three natural-search options, each while its option is on.
    bool NaturalCharsTip = false, NaturalAccentsTip = false, NaturalDerivedTip = false;
    bool AdminTip = false;
    bool FileOptions = false, EntryOptions = false;
    bool SizeRow = false, ExtBox = false;
    bool ContentRows = false, ZipHint = false, TextExts = false;
    bool TypeRows = false;
    // Tips of the Search, Ignore and Saved pages.
    bool Tips = false;
    // Settings page.
    bool FontSizeBox = false;
    bool StandardFrame = false;
    bool SaveSettings = false, RestoreSettings = false;
    // Saved searches: save after results, save before a start, load (and start) the selected one.
    bool SaveSearch = false, StartSave = false, Load = false;
    // The restore buttons under the start and exclude paths.
    bool RestoreSources = false, RestoreExcludes = false;
    // The frame.
    std::array<bool, pgCount> Tabs{};
    bool Start = false, Stop = false, Progress = false;
    // Controls that change the search are locked while it runs.
    bool Locked = false;
    // Height of the four path and term boxes, in 96-DPI pixels.
    int BoxHeight96 = 150;
};

TShownParts ShownParts(const TSearchForm& Form, const TWindowSettings& Window, const TWindowState& State);

// Lines that hold more than blanks (the counts on the tabs).
int CountLines(const std::vector<std::u16string>& Lines);

} // namespace kw::ui
