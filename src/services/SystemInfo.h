// The About page's system information as plain data: the Windows name built from the version
// numbers the system reports, the memory in whole GB, and the page's texts. The queries themselves
// live in platform/win32/SystemInfo.h; everything here can be fed any record.
#pragma once

#include "services/VersionCheck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kw {

enum TCpuArchitecture : unsigned char { caUnknown, caX86, caX64, caArm, caArm64 };

// What the system reports about itself, as the version and product queries return it.
struct TOsVersionRecord {
    int Major = 0, Minor = 0, Build = 0;
    int ServicePackMajor = 0, ServicePackMinor = 0;
    int ProductType = 1; // 1 workstation, 2 domain controller, 3 server
    unsigned SuiteMask = 0;
    unsigned EditionProduct = 0xFFFFFFFF; // the product-information number; all ones when unavailable
    bool TabletPC = false, MediaCenter = false, Starter = false, ServerR2 = false;
    TCpuArchitecture SystemArchitecture = caUnknown;
    TCpuArchitecture ProcessArchitecture = caUnknown;
};

struct TWindowsInfo2 {
    std::u16string WindowsString;
    std::u16string ServicePackString;
    std::int64_t RAM = -1;
    int RAM_GB = -1;
    int OsMajorVersion = 0, OsMinorVersion = 0, OsBuildNumber = 0;
    std::u16string DebugData;
};

// The edition text for a product-information number ("Professional "); empty when unlisted.
std::u16string EditionNameOfProduct(unsigned Product);
// " (x64)", " (x32)", " (ARM64)"... for the system, with the program's own architecture added when
// it differs (a 32-bit program on 64-bit Windows: " (x64, x32 program)").
std::u16string ArchitectureSuffix(TCpuArchitecture System, TCpuArchitecture Process);
// "Windows 11 Professional (x64)" and the rest of the record. RamBytes: -1 when memory was not
// asked for, 0 when the query failed.
TWindowsInfo2 BuildWindowsInfo(const TOsVersionRecord& Os, std::int64_t RamBytes);

struct TAboutInput {
    std::u16string ComputerName;
    TWindowsInfo2 Windows;
    bool IsAdmin = false;
    TVendorAddresses Addresses;
};

struct TAboutTexts {
    std::u16string Self;      // lblSelf
    std::u16string AdminMode; // lblAdminMode
    std::u16string ContactCaption;
    std::u16string WebsiteCaption, WebsiteUrl;
    std::u16string ForumCaption, ForumUrl;
    std::u16string CommandLineCaption, CommandLineInfo;
};

// The page's texts in the current language (main thread: the text lookup belongs to it).
TAboutTexts BuildAboutTexts(const TAboutInput& Input);
// The same as lines for the console, "<br>" and CR LF turned into line breaks.
std::vector<std::u16string> AboutLines(const TAboutTexts& Texts);

} // namespace kw
