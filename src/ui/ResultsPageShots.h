// Pictures of the Results page after a real search over a small prepared tree of files, folders,
// registry keys and entries: light, dark, with the type drop-down and with the context menu open.
#pragma once

#include <string>

namespace kw::ui {

class TMainForm;

// Writes <Folder>\<Tag>-<kind>-results-*.png; returns the number of pictures that failed.
int SaveResultsPageScreenshots(TMainForm& Form, const std::wstring& Folder, const std::wstring& Tag);

} // namespace kw::ui
