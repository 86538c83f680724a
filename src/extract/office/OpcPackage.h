// The package layer shared by the Office Open XML readers (.xlsx, .pptx): parts read as text
// within the budget, relationship lists with their targets resolved to part names, and the
// package's main part.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "extract/ExtractBudget.h"

namespace kw {

class TZipReader;

struct TOpcRelationship {
    std::u16string Id;
    std::u16string Type;   // the full type URI
    std::u16string Target; // part name inside the package, without a leading "/"
};

// True when the relationship's type URI ends with "/" + Kind ("worksheet", "slide", ...). The
// transitional and strict forms of the format differ only before that last segment.
bool IsRelationshipType(const TOpcRelationship& Rel, std::u16string_view Kind);

class TOpcPackage {
public:
    TOpcPackage(TZipReader& Zip, const TExtractBudget& Budget) : FZip(Zip), FBudget(Budget) {}

    // The part as text (a byte-order mark decides, otherwise UTF-8). A part above the document
    // size limit is cut there and the package counts as too large. False when the part is absent
    // or cannot be read, which counts as damage.
    bool ReadPart(std::u16string_view Name, std::u16string& Text);
    bool HasPart(std::u16string_view Name) const;

    // The relationships of a part, in the order they are written; empty when it has none.
    // External targets (links to files and web pages) are left out.
    std::vector<TOpcRelationship> Relationships(std::u16string_view PartName);

    // The part the package's own relationships call the office document, else Fallback.
    std::u16string MainPart(std::u16string_view Fallback);

    // True once a part named by the package was missing or unreadable.
    bool Damaged() const { return FDamaged; }

    // The reason a reader that worked on this package ended: the budget's when it ran out, then
    // damage seen in the zip or the package, then a part cut at the size limit, else esOk.
    TExtractStatus EndStatus() const;

private:
    TZipReader& FZip;
    const TExtractBudget& FBudget;
    bool FDamaged = false;
    bool FTooLarge = false;
};

// Joins a relative reference to the folder of the part it comes from, resolving "." and "..";
// a reference starting with "/" is taken from the package root.
std::u16string ResolvePartName(std::u16string_view FromPart, std::u16string_view Target);

} // namespace kw
