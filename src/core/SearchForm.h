// The search form as plain data: every control that Start reads and that the command line, the
// settings and the saved searches fill. The window binds its controls to these fields; the
// console program fills them from its arguments.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kw {

inline constexpr const char16_t* DefaultTextFileExts =
    u"txt, text, log, nfo, csv, bat, sub, srt, c, h, cpp, sql, js, java, css, htm, html, xml, php, pas";

enum TSizeChoice : unsigned char { scSmaller, scLarger, scEqual };

struct TSearchForm {
    // Memos, one line per entry.
    std::vector<std::u16string> memSearch;  // search terms
    std::vector<std::u16string> memIgnore;  // ignore terms
    std::vector<std::u16string> memSources; // start paths
    std::vector<std::u16string> memExclude; // exclude paths

    // Kinds.
    bool chkFiles = true;
    bool chkFolders = true;
    bool chkKeys = true;
    bool chkEntries = true;
    bool chkEntryName = true;
    bool chkEntryValue = true;
    bool chkEntryType = false;
    bool chkEntryTypeRegBin = true;
    bool chkEntryTypeRegDwr = true;
    bool chkEntryTypeRegQwr = true;
    bool chkEntryTypeRegSez = true; // REG_EXPAND_SZ
    bool chkEntryTypeRegSmz = true; // REG_MULTI_SZ
    bool chkEntryTypeRegStr = true; // REG_SZ
    bool chkEntryTypeRegLnk = true;
    bool chkEntryTypeRegNon = true;

    // Logic: the choice is shown by the window when the AND/OR panel is visible.
    bool LogicShown = true;
    bool rdLogicOr = true;
    bool ProximityShown = true;
    bool chkProximity = false;
    std::u16string edtProximity = u"3";

    // Natural search and file options.
    bool chkIgnoreSpecialChars = false;
    bool chkIgnoreAccents = false;
    bool chkLemmatize = false;
    bool chkMetaData = false;
    bool chkSearchByFilename = true;
    std::u16string edtSourceDepth = u"99";
    bool chkFileSearchBySize = false;
    TSizeChoice rdFileSearchBySize = scSmaller;
    std::u16string edtFileSize;
    bool chkFileExt = false;
    std::u16string edtFileExt;
    bool chkSearchByContent = false;
    bool chkContentZip = false;
    bool chkContentRar = false;
    bool chkContent7z = false;
    bool chkContentDoc = false;
    bool chkContentOdt = false;
    bool chkContentPdf = false;
    bool chkContentEpub = false;
    bool chkContentMail = false;
    bool chkContentTxt = false;
    std::u16string edtTextFileExts = DefaultTextFileExts;

    // Limits.
    std::u16string edtMaxSeconds = u"120";
    std::u16string edtMaxResults = u"999";
    std::u16string edtMaxTimePerFile = u"9";
    std::u16string edtMaxSizeDoc = u"30 MB";
    std::u16string edtMaxSizeZip = u"600 MB";

    // Options page.
    bool chkHideBadRegHits = true;
};

// The form as name=value lines (multi-line values joined with "|"), in a fixed order.
std::vector<std::pair<std::string, std::u16string>> DescribeForm(const TSearchForm& Form);

} // namespace kw
