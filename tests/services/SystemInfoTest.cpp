// Windows names from version records, the memory in GB and the About page's texts.
#include "services/SystemInfo.h"
#include "core/CaseFolding.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Builds a version record from the fields the name tests vary. Both architectures default to x64,
// so only the 32-bit and mixed rows pass them. Every other field keeps what a default-constructed
// TOsVersionRecord holds.
TOsVersionRecord Os(int Major, int Minor, int Build, int ProductType, unsigned Edition,
                    TCpuArchitecture System = caX64, TCpuArchitecture Process = caX64) {
    TOsVersionRecord r;
    r.Major = Major;
    r.Minor = Minor;
    r.Build = Build;
    r.ProductType = ProductType;
    r.EditionProduct = Edition;
    r.SystemArchitecture = System;
    r.ProcessArchitecture = Process;
    return r;
}

// Each row pairs a record with the exact name BuildWindowsInfo must give. Together the rows show
// how the name is built: build 20000 and above on 10.0 reads as Windows 11. An edition the naming
// does not list adds nothing, and edition 0 adds its own text. The XP and Server 2003 rows carry
// an all-ones edition and are told apart by SuiteMask and the MediaCenter and ServerR2 flags
// instead.
TEST(WindowsName, Table) {
    // XP Home and XP Professional share every number. Only the suite mask set here separates them
    // in the expected names.
    TOsVersionRecord xpHome = Os(5, 1, 2600, 1, 0xFFFFFFFF, caX86, caX86);
    xpHome.SuiteMask = 0x0200;
    TOsVersionRecord xpMedia = Os(5, 1, 2600, 1, 0xFFFFFFFF, caX86, caX86);
    xpMedia.MediaCenter = true;
    // Two suite bits are set at once, and the expected name lists both edition words one after the
    // other, following R2.
    TOsVersionRecord server2003 = Os(5, 2, 3790, 3, 0xFFFFFFFF, caX86, caX86);
    server2003.ServerR2 = true;
    server2003.SuiteMask = 0x0002 | 0x0080;
    const struct {
        const char* Label;
        TOsVersionRecord Os;
        const char16_t* Name;
    } cases[] = {
        {"11 is 10.0 with a high build", Os(10, 0, 22631, 1, 48), u"Windows 11 Professional (x64)"},
        {"10 below build 20000", Os(10, 0, 19045, 1, 48), u"Windows 10 Professional (x64)"},
        {"10 Enterprise", Os(10, 0, 19045, 1, 4), u"Windows 10 Enterprise (x64)"},
        {"unlisted product adds nothing", Os(10, 0, 19045, 1, 99), u"Windows 10 (x64)"},
        {"product 0", Os(10, 0, 19045, 1, 0), u"Windows 10 An unknown product (x64)"},
        {"8.1", Os(6, 3, 9600, 1, 48), u"Windows 8.1 Professional (x64)"},
        {"7 on 32 bits", Os(6, 1, 7601, 1, 1, caX86, caX86), u"Windows 7 Ultimate (x32)"},
        {"Vista", Os(6, 0, 6002, 1, 3, caX86, caX86), u"Windows Vista Home Premium (x32)"},
        {"2000", Os(5, 0, 2195, 1, 0xFFFFFFFF, caX86, caX86), u"Windows 2000 Professional (x32)"},
        {"XP Home", xpHome, u"Windows XP Home Edition (x32)"},
        {"XP Media Center", xpMedia, u"Windows XP Media Center Edition (x32)"},
        {"XP Professional", Os(5, 1, 2600, 1, 0xFFFFFFFF, caX86, caX86),
         u"Windows XP Professional Edition (x32)"},
        {"Server 2003 R2", server2003, u"Windows Server 2003 R2 Enterprise Edition Datacenter Edition (x32)"},
        {"Server 2008 R2", Os(6, 1, 7601, 3, 7),
         u"Windows Server 2008 R2 Standard (full installation) (x64)"},
        {"Server 2012 by build", Os(6, 2, 9200, 3, 8),
         u"Windows Server 2012 Server Datacenter (full installation) (x64)"},
        {"Server 2016", Os(10, 0, 14393, 3, 7), u"Windows Server 2016 Standard (full installation) (x64)"},
        {"Server 2019 as a domain controller", Os(10, 0, 17763, 2, 7),
         u"Windows Server 2019 Standard (full installation) (x64)"},
        {"Server 2022", Os(10, 0, 20348, 3, 7), u"Windows Server 2022 Standard (full installation) (x64)"},
        {"a 32-bit program on 64-bit Windows", Os(10, 0, 19045, 1, 48, caX64, caX86),
         u"Windows 10 Professional (x64, x32 program)"},
        {"an x64 program on ARM64", Os(10, 0, 22631, 1, 48, caArm64, caX64),
         u"Windows 11 Professional (ARM64, x64 program)"},
        {"architecture unknown", Os(10, 0, 22631, 1, 48, caUnknown, caUnknown), u"Windows 11 Professional"},
    };
    // Memory is passed as -1 because no name depends on it. Both sides are compared as UTF-8, so a
    // failure prints the two names as narrow text beside the row's label.
    for (const auto& c : cases)
        EXPECT_EQ(Utf16ToUtf8(BuildWindowsInfo(c.Os, -1).WindowsString), Utf16ToUtf8(c.Name)) << c.Label;
}

TEST(WindowsInfo, NumbersServicePackMemoryAndDebugData) {
    TOsVersionRecord r = Os(10, 0, 22631, 1, 48);
    // Passing -1 as the memory size means it was not queried, and both RAM and RAM_GB stay -1.
    const TWindowsInfo2 noMemory = BuildWindowsInfo(r, -1);
    EXPECT_EQ(noMemory.RAM, -1);
    EXPECT_EQ(noMemory.RAM_GB, -1);
    EXPECT_EQ(noMemory.OsMajorVersion, 10);
    EXPECT_EQ(noMemory.OsBuildNumber, 22631);
    EXPECT_EQ(noMemory.ServicePackString, u"");
    // 000A0000 is major 10 shifted into the high 16 bits in hex, 655360 is the same value in
    // decimal (10 × 65536), and the trailing 1 is the product type.
    EXPECT_EQ(noMemory.DebugData, u"000A0000 / 655360 = 10.0.22631 (1)");

    const std::int64_t gib = std::int64_t(1) << 30;
    // gib * 156 / 10 is 16750372454 bytes and gives 16, while 1.4 GiB gives 1, so RAM_GB rounds to
    // the nearest GiB rather than truncating.
    EXPECT_EQ(BuildWindowsInfo(r, gib * 156 / 10).RAM_GB, 16); // 15.6 GiB
    EXPECT_EQ(BuildWindowsInfo(r, gib * 14 / 10).RAM_GB, 1);
    // Zero bytes stays 0 in both fields, kept apart from the -1 that means not queried.
    EXPECT_EQ(BuildWindowsInfo(r, 0).RAM_GB, 0); // a failed query
    EXPECT_EQ(BuildWindowsInfo(r, 0).RAM, 0);

    // With only the major number set the text is SP3. Once minor is 5 it gains a dotted suffix.
    r.ServicePackMajor = 3;
    EXPECT_EQ(BuildWindowsInfo(r, -1).ServicePackString, u"SP3");
    r.ServicePackMinor = 5;
    EXPECT_EQ(BuildWindowsInfo(r, -1).ServicePackString, u"SP3.5");
}

TEST(AboutTexts, BuiltFromTheRecord) {
    TAboutInput in;
    in.ComputerName = u"PC-NAME";
    // The same 15.6 GiB as above, which the Self sentence must show as 16 GB.
    in.Windows = BuildWindowsInfo(Os(10, 0, 22631, 1, 48), (std::int64_t(1) << 30) * 156 / 10);
    in.IsAdmin = false;
    in.Addresses.HomePage = u"https://home.example.org";
    in.Addresses.Forum = u"https://home.example.org/forum";
    const TAboutTexts t = BuildAboutTexts(in);
    EXPECT_EQ(t.Self,
              u"This is Kwensa version 1.6 running in a computer called PC-NAME with operating system "
              u"Windows 11 Professional (x64) and 16 GB of RAM.");
    // Only a phrase is checked for the non-admin text.
    EXPECT_NE(t.AdminMode.find(u"without administrative rights"), std::u16string::npos);
    EXPECT_EQ(t.WebsiteUrl, u"https://home.example.org");
    EXPECT_EQ(t.ForumUrl, u"https://home.example.org/forum");
    EXPECT_EQ(t.CommandLineCaption, u"Supported command line parameters:");

    in.IsAdmin = true;
    // RAM_GB is overwritten here after BuildWindowsInfo, to check how BuildAboutTexts itself
    // treats -1.
    in.Windows.RAM_GB = -1; // memory not queried reads as 0 GB rather than a negative size
    const TAboutTexts admin = BuildAboutTexts(in);
    EXPECT_EQ(admin.AdminMode, u"The program is running with full administrative rights.");
    EXPECT_NE(admin.Self.find(u" and 0 GB of RAM."), std::u16string::npos);

    // AboutLines must open with the Self sentence and give the website as "Official website: "
    // plus the address on a line of its own. No line may keep a "<br>" break.
    const auto lines = AboutLines(admin);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], admin.Self);
    bool website = false, breaks = false;
    for (const auto& l : lines) {
        website |= l == u"Official website: https://home.example.org";
        breaks |= l.find(u"<br>") != std::u16string::npos;
    }
    EXPECT_TRUE(website);
    EXPECT_FALSE(breaks);
}

} // namespace
} // namespace kw
