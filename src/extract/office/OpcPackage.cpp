// Parts and relationships of Office Open XML packages.
#include "extract/office/OpcPackage.h"

#include "extract/TextDecode.h"
#include "extract/ZipReader.h"
#include "extract/office/XmlScan.h"

namespace kw {

// Kind must follow a '/' and the type must be longer than Kind. A bare type equal to Kind fails
// the length test, and a type ending in "xslide" does not match Kind "slide".
bool IsRelationshipType(const TOpcRelationship& Rel, std::u16string_view Kind) {
    const std::u16string_view t(Rel.Type);
    return t.size() > Kind.size() && t.ends_with(Kind) && t[t.size() - Kind.size() - 1] == u'/';
}

// A target starting with a slash or backslash is taken from the root. Any other target is appended
// to FromPart's folder, up to and including its last separator; that folder is empty for the
// package root. For example, "ppt/slides/slide1.xml" with target "../media/a.png" becomes
// "ppt/media/a.png".
std::u16string ResolvePartName(std::u16string_view FromPart, std::u16string_view Target) {
    std::u16string path;
    if (!Target.empty() && (Target[0] == u'/' || Target[0] == u'\\')) {
        path = Target;
    } else {
        const size_t slash = FromPart.find_last_of(u"/\\");
        if (slash != std::u16string_view::npos) path = FromPart.substr(0, slash + 1);
        path += Target;
    }
    return CollapseEntryPath(path, u"/\\");
}

bool TOpcPackage::HasPart(std::u16string_view Name) const {
    return FZip.Find(Name) >= 0;
}

// Text is cleared first, so a failed call leaves it empty. A missing entry and a failed read both
// mark damage. A read capped at MaxSizeDoc still succeeds, and only an entry whose declared
// uncompressed size exceeds the limit marks the package too large.
bool TOpcPackage::ReadPart(std::u16string_view Name, std::u16string& Text) {
    Text.clear();
    const int index = FZip.Find(Name);
    std::string bytes;
    if (index < 0 || !FZip.ReadEntry(static_cast<size_t>(index), bytes, FBudget.MaxSizeDoc())) {
        FDamaged = true;
        return false;
    }
    if (FZip.Entries()[static_cast<size_t>(index)].UncompressedSize > FBudget.MaxSizeDoc()) FTooLarge = true;
    Text = DecodeTextBytes(bytes, true);
    return true;
}

// HasPart is checked before ReadPart, so a part without a rels file gives an empty list without
// marking damage. Relationships without a Target are skipped, and the rest are resolved against
// PartName.
std::vector<TOpcRelationship> TOpcPackage::Relationships(std::u16string_view PartName) {
    std::vector<TOpcRelationship> r;
    // "xl/workbook.xml" keeps its relationships in "xl/_rels/workbook.xml.rels".
    const size_t slash = PartName.find_last_of(u'/');
    const std::u16string_view folder =
        slash == std::u16string_view::npos ? std::u16string_view() : PartName.substr(0, slash + 1);
    const std::u16string_view file =
        slash == std::u16string_view::npos ? PartName : PartName.substr(slash + 1);
    const std::u16string relsName = std::u16string(folder) + u"_rels/" + std::u16string(file) + u".rels";
    if (!HasPart(relsName)) return r;
    std::u16string xml;
    if (!ReadPart(relsName, xml)) return r;
    TXmlScanner scan(xml);
    TXmlToken t;
    while (scan.Next(t)) {
        if (t.Kind != xtStart || t.Name != u"Relationship") continue;
        if (XmlAttribute(t.Attrs, u"TargetMode") == u"External") continue;
        TOpcRelationship rel{XmlAttribute(t.Attrs, u"Id"), XmlAttribute(t.Attrs, u"Type"),
                             XmlAttribute(t.Attrs, u"Target")};
        if (rel.Target.empty()) continue;
        rel.Target = ResolvePartName(PartName, rel.Target);
        r.push_back(std::move(rel));
    }
    return r;
}

// An empty PartName maps to "_rels/.rels", the package's own relationships. The first
// officeDocument target that exists wins.
std::u16string TOpcPackage::MainPart(std::u16string_view Fallback) {
    for (const auto& rel : Relationships(u""))
        if (IsRelationshipType(rel, u"officeDocument") && HasPart(rel.Target)) return rel.Target;
    return std::u16string(Fallback);
}

// The order gives the budget's reason precedence over damage, and damage precedence over a part
// cut at the size limit.
TExtractStatus TOpcPackage::EndStatus() const {
    if (const TExtractStatus st = FBudget.Check(); st != esOk) return st;
    if (FDamaged || FZip.Status() == esDamaged) return esDamaged;
    return FTooLarge ? esTooLarge : esOk;
}

} // namespace kw
