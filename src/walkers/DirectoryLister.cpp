// Listing helpers over the directory lister.
#include "walkers/DirectoryLister.h"

namespace kw {

// Returns every immediate subfolder as a full path ending in "\". Entries are filtered only by the
// directory attribute and the dot names.
std::vector<std::u16string> ListSubfolders(IDirectoryLister& Lister, std::u16string_view Folder) {
    std::u16string base(Folder);
    // "C:\Data" and "C:\Data\" both become "C:\Data\", so each result is this prefix plus the name
    // plus "\".
    if (base.empty() || base.back() != u'\\') base += u'\\';
    std::vector<std::u16string> out;
    Lister.ListFolder(base, [&](const TDirEntry& e) {
        if ((e.Attributes & kwAttrDirectory) && !e.Name.empty() && e.Name != u"." && e.Name != u"..")
            out.push_back(base + e.Name + u'\\');
        // Returning true asks for every entry. The bool that ListFolder returns is not checked, so
        // a folder that cannot be listed only yields fewer paths.
        return true;
    });
    return out;
}

} // namespace kw
