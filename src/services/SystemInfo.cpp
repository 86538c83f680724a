// Windows names, memory and the About page's texts.
#include "services/SystemInfo.h"

#include "core/TextCompare.h"
#include "i18n/Translation.h"

#include <array>
#include <cstdio>

namespace kw {

namespace {

// Widens each byte to one UTF-16 unit as it stands, so it only suits ASCII text such as the digits
// from std::to_string and the hex from snprintf.
std::u16string Ascii(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

std::u16string Number(long long n) {
    return Ascii(std::to_string(n));
}

// Packs major and minor into one number so that versions compare with plain < and >. For example,
// 6.1 gives 6*65536+1 = 393217, which lies between 6.0 (393216) and 6.2 (393218); any minor below
// 65536 leaves the major dominant.
constexpr unsigned VerNumber(int Major, int Minor) {
    return static_cast<unsigned>(Major) * 65536u + static_cast<unsigned>(Minor);
}

// Suite mask bits of the version query.
constexpr unsigned SuiteSmallBusiness = 0x0001, SuiteEnterprise = 0x0002, SuiteEmbedded = 0x0040,
                   SuiteDatacenter = 0x0080, SuitePersonal = 0x0200, SuiteBlade = 0x0400,
                   SuiteComputeServer = 0x4000;

// Names a workstation (product type 1) from the build first, then from the packed version. Edition
// comes from EditionNameOfProduct with its own blanks, and any doubled or edge blanks are left for
// CollapseBlanks in BuildWindowsInfo. Versions that no branch names, such as 4.0, give empty text.
std::u16string WorkstationName(const TOsVersionRecord& Os, const std::u16string& Edition) {
    const unsigned v = VerNumber(Os.Major, Os.Minor);
    // Windows 11 reports itself as 10.0; only the build number tells them apart.
    if (Os.Build >= 20000) return u"Windows 11 " + Edition;
    if (v == VerNumber(6, 0)) return u"Windows Vista " + Edition;
    if (v == VerNumber(6, 1)) return u"Windows 7 " + Edition;
    if (v == VerNumber(6, 2)) return u"Windows 8 " + Edition;
    if (v == VerNumber(6, 3)) return u"Windows 8.1 " + Edition;
    // Version 10.0 packs to 655360, inside the range from 6.4 (393220) to 4096.0, so a 10.0 with a
    // build below 20000 lands here.
    if (v >= VerNumber(6, 4) && v <= VerNumber(4096, 0)) return u"Windows 10 " + Edition;
    if (v == VerNumber(5, 0)) return u"Windows 2000 Professional";
    // Versions 5.1 and 5.2 ignore Edition and build their own suffix from the flags and suite
    // bits. With none set, " Professional Edition" is used. With the Personal bit, the text is
    // "Windows XP  Home Edition", which CollapseBlanks later turns into "Windows XP Home Edition".
    if (v == VerNumber(5, 1) || v == VerNumber(5, 2)) {
        std::u16string added;
        if (Os.TabletPC) added += u"Tablet PC Edition ";
        if (Os.MediaCenter) added += u"Media Center Edition ";
        if (Os.Starter) added += u"Starter Edition ";
        if (Os.SuiteMask & SuitePersonal) added += u" Home Edition";
        if (Os.SuiteMask & SuiteEmbedded) added += u" Embedded Edition";
        if (added.empty()) added = u" Professional Edition";
        return u"Windows XP " + added;
    }
    // Reached only for a major above 4096 (or 4096 with a non-zero minor), because every major
    // from 10 up to 4096.0 was caught by the range above.
    if (Os.Major > 9) return u"Windows 10 " + Edition;
    return {};
}

// Names a server in two passes. The packed version sets a first name, then a build in one of the
// listed ranges replaces it outright, so 6.2 with build 9200 ends as "Windows Server 2012 ...".
// The Datacenter suffix is added after both passes.
std::u16string ServerName(const TOsVersionRecord& Os, const std::u16string& Edition) {
    const unsigned v = VerNumber(Os.Major, Os.Minor);
    std::u16string name;
    if (v == VerNumber(5, 0)) {
        name = Os.SuiteMask & SuiteEnterprise ? u" Windows 2000 Advanced Server" : u" Windows 2000 Server";
    } else if (v == VerNumber(5, 2)) {
        name = u"Windows Server 2003 ";
        if (Os.ServerR2) name += u"R2 ";
        if (Os.SuiteMask & SuiteSmallBusiness) name += u" Small Business Server Edition";
        if (Os.SuiteMask & SuiteEnterprise) name += u" Enterprise Edition";
        if (Os.SuiteMask & SuiteBlade) name += u" Web Edition";
        if (Os.SuiteMask & SuiteComputeServer) name += u" Computer Cluster Edition";
    } else if (v == VerNumber(6, 0)) {
        name = u"Windows Server 2008 " + Edition;
    } else if (v == VerNumber(6, 1)) {
        name = u"Windows Server 2008 R2 " + Edition;
    } else if (v == VerNumber(7, 0)) {
        name = u"Windows 8 Server " + Edition;
    }
    // A build between the listed ranges, for example 18000 on 10.0, keeps the first-pass name.
    // Only when that name is empty and the major is 10 or more does the generic "Windows Server "
    // text apply.
    const int b = Os.Build;
    if (b == 9200)
        name = u"Windows Server 2012 " + Edition;
    else if (b == 9600)
        name = u"Windows Server 2012 R2 " + Edition;
    else if (b >= 14390 && b <= 17134)
        name = u"Windows Server 2016 " + Edition;
    else if (b >= 17763 && b <= 17780)
        name = u"Windows Server 2019 " + Edition;
    // Later servers than the table knew would otherwise have no name at all.
    else if (b >= 20348 && b < 26100 && Os.Major >= 10)
        name = u"Windows Server 2022 " + Edition;
    else if (b >= 26100 && Os.Major >= 10)
        name = u"Windows Server 2025 " + Edition;
    else if (name.empty() && Os.Major >= 10)
        name = u"Windows Server " + Edition;
    // Appended whatever name was chosen, even an empty one; the leading blank is then removed by
    // CollapseBlanks in BuildWindowsInfo.
    if (Os.SuiteMask & SuiteDatacenter) name += u" Datacenter Edition";
    return name;
}

// caUnknown and any value outside the enum give empty text.
std::u16string ArchitectureName(TCpuArchitecture A) {
    switch (A) {
    case caX86:
        return u"x32";
    case caX64:
        return u"x64";
    case caArm:
        return u"ARM";
    case caArm64:
        return u"ARM64";
    case caUnknown:
        break;
    }
    return {};
}

// Removes one blank from each double pair until none are left, so a run of any length shrinks to
// one; TrimBlanks then drops the blanks at both ends. For example, " Windows 2000 Server" becomes
// "Windows 2000 Server".
std::u16string CollapseBlanks(std::u16string s) {
    std::size_t pos;
    while ((pos = s.find(u"  ")) != std::u16string::npos)
        s.erase(pos, 1);
    return std::u16string(TrimBlanks(s));
}

// The size check keeps s[i+3] inside the string. A '<' that does not start "<br>" is stepped over
// with ++i, while a replaced one leaves i on the new '\n', which the next find skips.
std::u16string LineBreaksToNewlines(std::u16string s) {
    for (std::size_t i = 0; (i = s.find(u'<', i)) != std::u16string::npos;) {
        // OR-ing with 0x20 lowers ASCII 'B' and 'R', so "<BR>" and "<Br>" match as well.
        if (s.size() - i >= 4 && (s[i + 1] | 0x20) == u'b' && (s[i + 2] | 0x20) == u'r' && s[i + 3] == u'>')
            s.replace(i, 4, 1, u'\n');
        else
            ++i;
    }
    // Erasing the CR leaves the LF at i, and that LF cannot start another CR LF, so the search
    // simply resumes from i.
    for (std::size_t i = 0; (i = s.find(u"\r\n", i)) != std::u16string::npos;)
        s.erase(i, 1);
    return s;
}

} // namespace

// Maps a product-information number to its edition text by index. Numbers past the table,
// including the all-ones value for "unavailable", and the nullptr gaps give empty text. Entries
// carry their own leading and trailing blanks, which CollapseBlanks evens out later.
std::u16string EditionNameOfProduct(unsigned Product) {
    static const std::array<const char16_t*, 72> names{
        u" An unknown product ",
        u"Ultimate ",
        u"Home Basic ",
        u"Home Premium ",
        u"Enterprise ",
        u"Home Basic N ",
        u"Business ",
        u"Standard (full installation) ",
        u"Server Datacenter (full installation) ",
        u"Small Business ",
        u"Server Enterprise (full installation) ",
        u"Starter ",
        u"Server Datacenter (core installation) ",
        u"Standard (core installation) ",
        u"Server Enterprise (core installation) ",
        u"Server Enterprise for Itanium-based Systems ",
        u"Business N ",
        u"Web Edition (full installation) ",
        u"HPC Edition ",
        u"Storage Essentials ",
        u"Storage Express ",
        u"Storage Standard ",
        u"Storage Workgroup ",
        u"Storage Enterprise ",
        u" for Windows Essential Server Solutions ",
        nullptr,
        u"Home Premium N ",
        u"Enterprise N ",
        u"Ultimate N ",
        u"Web Server (core installation) ",
        u"Essential Business Server Management Server",
        u"Essential Business Server Security Server ",
        u"Essential Business Server Messaging Server ",
        u"Foundation ",
        u" Home Server 2011 ",
        u"without Hyper-V for Windows Essential Server Solutions ",
        u"Standard without Hyper-V (full installation) ",
        u"Server Datacenter without Hyper-V (full installation) ",
        u"Server Enterprise without Hyper-V (full installation) ",
        u"Server Datacenter without Hyper-V (core installation) ",
        u"Standard without Hyper-V (core installation) ",
        u"Server Enterprise without Hyper-V (core installation) ",
        u"Microsoft Hyper-V Server ",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        u"Starter N ",
        u"Professional ",
        u"Professional N ",
        u" Small Business Server 2011 Essentials ",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        u"MultiPoint ",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        u"Starter E ",
        u"Home Basic E ",
        u"Home Premium E ",
        u"Professional E ",
        u"Enterprise E ",
        u"Ultimate E ",
    };
    // The index is bounds-checked before the entry is read, and a nullptr entry falls through to
    // empty text.
    return Product < names.size() && names[Product] ? names[Product] : u"";
}

// When the system architecture is unknown, the process architecture stands in for it, so a
// process-only answer still gives " (x64)". The process is added only when it is known and
// differs: caX64 with caX86 gives " (x64, x32 program)".
std::u16string ArchitectureSuffix(TCpuArchitecture System, TCpuArchitecture Process) {
    if (System == caUnknown) System = Process;
    if (System == caUnknown) return {};
    std::u16string s = u" (" + ArchitectureName(System);
    if (Process != caUnknown && Process != System) s += u", " + ArchitectureName(Process) + u" program";
    return s + u")";
}

TWindowsInfo2 BuildWindowsInfo(const TOsVersionRecord& Os, std::int64_t RamBytes) {
    TWindowsInfo2 info;
    // A negative RamBytes leaves RAM and RAM_GB at their -1 defaults, which BuildAboutTexts shows
    // as 0 GB.
    if (RamBytes >= 0) {
        info.RAM = RamBytes;
        // Rounds to the nearest whole GB by adding 2^29 bytes (half a GB) before shifting right by
        // 30. For example, 8321499136 bytes (7.75 GB) gives 8, and 0 gives 0.
        info.RAM_GB = static_cast<int>((RamBytes + (std::int64_t(1) << 29)) >> 30);
    }
    info.OsMajorVersion = Os.Major;
    info.OsMinorVersion = Os.Minor;
    info.OsBuildNumber = Os.Build;
    // No service pack text when the major is 0. Otherwise it reads "SP2", or "SP1.1" when the
    // minor is non-zero.
    if (Os.ServicePackMajor != 0)
        info.ServicePackString = u"SP" + Number(Os.ServicePackMajor) +
                                 (Os.ServicePackMinor != 0 ? u"." + Number(Os.ServicePackMinor) : u"");
    const unsigned v = VerNumber(Os.Major, Os.Minor);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", v);
    // For example, version 10.0 build 19045 on a workstation gives "000A0000 / 655360 = 10.0.19045
    // (1)".
    info.DebugData = Ascii(hex) + u" / " + Number(v) + u" = " + Number(Os.Major) + u"." + Number(Os.Minor) +
                     u"." + Number(Os.Build) + u" (" + Number(Os.ProductType) + u")";

    const std::u16string edition = EditionNameOfProduct(Os.EditionProduct);
    // Product type 1 selects workstation naming; 2, 3 and any other value go to ServerName.
    const std::u16string name = Os.ProductType == 1 ? WorkstationName(Os, edition) : ServerName(Os, edition);
    info.WindowsString =
        CollapseBlanks(name) + ArchitectureSuffix(Os.SystemArchitecture, Os.ProcessArchitecture);
    return info;
}

// Placeholders {1} to {5} are filled in order from the list. A negative RAM_GB, meaning memory
// unknown, is shown as 0 GB rather than -1.
TAboutTexts BuildAboutTexts(const TAboutInput& In) {
    TAboutTexts t;
    const int gb = In.Windows.RAM_GB < 0 ? 0 : In.Windows.RAM_GB;
    t.Self = Translate(
        u"This is {1} version {2} running in a computer called {3} with operating system {4} and "
        u"{5} GB of RAM.",
        "Kwensa.self-x", {u"Kwensa", ProgramVersion, In.ComputerName, In.Windows.WindowsString, Number(gb)});
    t.AdminMode =
        In.IsAdmin
            ? Translate(u"The program is running with full administrative rights.", "Kwensa.self-admin-yes")
            : Translate(
                  u"The program is running without administrative rights. This means the program will only "
                  u"be able to find data that can be accessed with the current user's access level. If you "
                  u"want to search all data, please start the program the next time using Right Click > "
                  u"Run As Administrator.",
                  "Kwensa.self-admin-no");
    t.ContactCaption = Translate(u"Contact details:", "Kwensa.about-contact");
    t.WebsiteCaption = Translate(u"Official website:", "Kwensa.contact-website");
    t.WebsiteUrl = In.Addresses.HomePage;
    t.ForumCaption = Translate(u"To provide feedback and bug reports:", "Kwensa.contact-forum");
    t.ForumUrl = In.Addresses.Forum;
    t.CommandLineCaption = Translate(u"Supported command line parameters:", "Kwensa.cli-capt");
    // The text keeps "<br>" breaks for the page; AboutLines turns them into newlines for the
    // console.
    t.CommandLineInfo = Translate(
        u"Kwensa.exe \"search term one|term two|etc\" [\"ignore term one|term two|etc\"] /K|E|F|D "
        u"[/From:path1|path2|etc] [/Size:>10MB] [/Not:path1|path2|etc] [/In:zip|rar|doc|etc] [/A|AND] "
        u"[/S|SUB] "
        u"[/NOSTART]<br><br>The /K|E|F|D parameters tells whether (K) Registry keys, (E) Registry entries, "
        u"(F) "
        u"files and (D) directories should be searched. If this parameter is not given, files, directories, "
        u"registry keys and registry entries are all searched for. <br>If the /A|AND parameter is given, an "
        u"item "
        u"is considered matching only if it matches all of the given search terms, not only one. <br>If the "
        u"/S|SUB parameter is given, all sub-hits are also included. For example, if you search for \"foo\" "
        u"and "
        u"/S|SUB is given, all files from \"C:\\foobar\\\" are listed as hits, because the directory name is "
        u"matching the search term. <br>If the /NOSTART parameter is given, the user interface is prepared "
        u"for "
        u"searching with the given options, but the search is not automatically started. <br><br>For "
        u"example, "
        u"to search for files whose name matches \"foobar\" from the C:\\Temp\\ folder, you can use: "
        u"Kwensa.exe "
        u"\"foobar\" /F /From:c:\\temp\\<br><br>Or, to find all registry data matching \"foo\" or \"bar\", "
        u"you "
        u"can use: Kwensa.exe \"foo|bar\" /KE",
        "Kwensa.cli-info-v1");
    return t;
}

// The empty entries separate the groups of lines. The two addresses are appended without break
// conversion, unlike the translated captions.
std::vector<std::u16string> AboutLines(const TAboutTexts& T) {
    return {LineBreaksToNewlines(T.Self),
            LineBreaksToNewlines(T.AdminMode),
            u"",
            LineBreaksToNewlines(T.ContactCaption),
            LineBreaksToNewlines(T.WebsiteCaption) + u" " + T.WebsiteUrl,
            LineBreaksToNewlines(T.ForumCaption) + u" " + T.ForumUrl,
            u"",
            LineBreaksToNewlines(T.CommandLineCaption),
            LineBreaksToNewlines(T.CommandLineInfo)};
}

} // namespace kw
