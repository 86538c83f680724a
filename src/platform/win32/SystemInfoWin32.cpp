// Version, product, memory, architecture and computer-name queries.
#include "platform/win32/SystemInfoWin32.h"

#include "core/TextCompare.h"
#include "platform/win32/AppEnvironment.h"
#include "platform/win32/Win32Search.h"

#include <windows.h>

namespace kw {

namespace {

// GetModuleHandleW finds only modules already loaded and does not load one. A missing module or
// export gives null, so callers keep working on systems without the function.
template <class TFn> TFn Resolve(const wchar_t* Module, const char* Name) {
    HMODULE m = ::GetModuleHandleW(Module);
    return m ? reinterpret_cast<TFn>(reinterpret_cast<void*>(::GetProcAddress(m, Name))) : nullptr;
}

// The PE machine codes IsWow64Process2 reports; anything else is caUnknown.
TCpuArchitecture FromMachine(USHORT Machine) {
    switch (Machine) {
    case IMAGE_FILE_MACHINE_I386:
        return caX86;
    case IMAGE_FILE_MACHINE_AMD64:
        return caX64;
    case IMAGE_FILE_MACHINE_ARMNT:
        return caArm;
    case 0xAA64:
        return caArm64; // IMAGE_FILE_MACHINE_ARM64
    default:
        return caUnknown;
    }
}

TCpuArchitecture FromProcessorArchitecture(WORD A) {
    switch (A) {
    case PROCESSOR_ARCHITECTURE_INTEL:
        return caX86;
    case PROCESSOR_ARCHITECTURE_AMD64:
        return caX64;
    case PROCESSOR_ARCHITECTURE_ARM:
        return caArm;
    case 12:
        return caArm64; // PROCESSOR_ARCHITECTURE_ARM64
    default:
        return caUnknown;
    }
}

struct TArchitectures {
    bool Wow64 = false;
    TCpuArchitecture Process = caUnknown, System = caUnknown;
};

// Worked out once per process. The process architecture comes from the compile target; the
// system's comes from IsWow64Process2's native machine, or else from GetNativeSystemInfo.
const TArchitectures& Architectures() {
    static const TArchitectures a = [] {
        TArchitectures r;
#if defined(__x86_64__) || defined(_M_X64)
        r.Process = caX64;
#elif defined(__i386__) || defined(_M_IX86)
        r.Process = caX86;
#elif defined(__aarch64__) || defined(_M_ARM64)
        r.Process = caArm64;
#endif
        using TIsWow64Process2 = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
        using TIsWow64Process = BOOL(WINAPI*)(HANDLE, BOOL*);
        USHORT processMachine = 0, nativeMachine = 0;
        if (auto fn = Resolve<TIsWow64Process2>(L"kernel32.dll", "IsWow64Process2");
            fn && fn(::GetCurrentProcess(), &processMachine, &nativeMachine)) {
            // The process machine is IMAGE_FILE_MACHINE_UNKNOWN when the process is not under
            // WOW64.
            r.Wow64 = processMachine != IMAGE_FILE_MACHINE_UNKNOWN;
            r.System = FromMachine(nativeMachine);
        } else {
            // The older call gives only the WOW64 flag and leaves System for the step below.
            BOOL wow = FALSE;
            if (auto old = Resolve<TIsWow64Process>(L"kernel32.dll", "IsWow64Process");
                old && old(::GetCurrentProcess(), &wow))
                r.Wow64 = wow != FALSE;
        }
        // Also reached when IsWow64Process2 reported a machine FromMachine does not know.
        if (r.System == caUnknown) {
            SYSTEM_INFO si{};
            ::GetNativeSystemInfo(&si);
            r.System = FromProcessorArchitecture(si.wProcessorArchitecture);
        }
        return r;
    }();
    return a;
}

unsigned ProductNumber(const TOsVersionRecord& V) {
    using TGetProductInfo = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
    auto fn = Resolve<TGetProductInfo>(L"kernel32.dll", "GetProductInfo");
    DWORD product = 0;
    // All bits set when the function is missing or fails.
    if (!fn || !fn(V.Major, V.Minor, V.ServicePackMajor, V.ServicePackMinor, &product)) return 0xFFFFFFFF;
    return product;
}

} // namespace

TOsVersionRecord QueryOsVersion() {
    TOsVersionRecord r;
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    // The version query of ntdll is not shimmed for programs without a compatibility manifest.
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    auto rtl = Resolve<TRtlGetVersion>(L"ntdll.dll", "RtlGetVersion");
    // When RtlGetVersion is missing or fails, the structure is cleared and GetVersionExW fills it,
    // with the values the compatibility layer may show.
    if (!rtl || rtl(&v) != 0) {
        v = {};
        v.dwOSVersionInfoSize = sizeof v;
        ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v));
    }
    r.Major = static_cast<int>(v.dwMajorVersion);
    r.Minor = static_cast<int>(v.dwMinorVersion);
    r.Build = static_cast<int>(v.dwBuildNumber);
    r.ServicePackMajor = v.wServicePackMajor;
    r.ServicePackMinor = v.wServicePackMinor;
    r.ProductType = v.wProductType;
    r.SuiteMask = v.wSuiteMask;
    // The product query reads the version fields just stored, so it must come after them.
    r.EditionProduct = ProductNumber(r);
    r.TabletPC = ::GetSystemMetrics(SM_TABLETPC) != 0;
    r.MediaCenter = ::GetSystemMetrics(SM_MEDIACENTER) != 0;
    r.Starter = ::GetSystemMetrics(SM_STARTER) != 0;
    r.ServerR2 = ::GetSystemMetrics(SM_SERVERR2) != 0;
    r.SystemArchitecture = Architectures().System;
    r.ProcessArchitecture = Architectures().Process;
    return r;
}

// Two statics, each built on its first call. The memory query runs only when memory is asked for;
// -1 marks no memory requested, and 0 marks a failed query.
TWindowsInfo2 GetWindowsInfo(bool WithMemory) {
    static const TWindowsInfo2 withoutMemory = BuildWindowsInfo(QueryOsVersion(), -1);
    if (!WithMemory) return withoutMemory;
    static const TWindowsInfo2 withMemory = [] {
        MEMORYSTATUSEX m{};
        m.dwLength = sizeof m;
        const std::int64_t ram = ::GlobalMemoryStatusEx(&m) ? static_cast<std::int64_t>(m.ullTotalPhys) : 0;
        return BuildWindowsInfo(QueryOsVersion(), ram);
    }();
    return withMemory;
}

std::u16string GetWindowsEditionName(const TOsVersionRecord& Version) {
    return EditionNameOfProduct(ProductNumber(Version));
}

bool IsWow64() {
    return Architectures().Wow64;
}

TCpuArchitecture ProcessArchitecture() {
    return Architectures().Process;
}

TCpuArchitecture SystemArchitecture() {
    return Architectures().System;
}

std::u16string GetComputerNameText() {
    // MAX_COMPUTERNAME_LENGTH is 15, so the first buffer holds 16 characters with the terminator.
    std::wstring name(MAX_COMPUTERNAME_LENGTH + 1, L'\0');
    DWORD size = static_cast<DWORD>(name.size());
    if (!::GetComputerNameW(name.data(), &size)) {
        // A name longer than the classic 15 characters: ask again with the size the system named.
        if (::GetLastError() != ERROR_BUFFER_OVERFLOW || size == 0 || size > 4096) return u"[n/a]";
        // On overflow, size holds the length the system asked for; the buffer gets one more
        // character, and requests above 4096 are refused.
        name.assign(size + 1, L'\0');
        size = static_cast<DWORD>(name.size());
        if (!::GetComputerNameW(name.data(), &size)) return u"[n/a]";
    }
    // After success, size counts the characters written, without the terminator.
    name.resize(size);
    // Blanks are trimmed, and a name that trims to nothing also gives "[n/a]".
    const std::u16string text(TrimBlanks(FromWide(name)));
    return text.empty() ? u"[n/a]" : text;
}

TAboutTexts AboutTextsForThisComputer(const TVendorAddresses& Addresses) {
    TAboutInput in;
    in.ComputerName = GetComputerNameText();
    // The About page asks for the memory size, so this uses the cached result that includes it.
    in.Windows = GetWindowsInfo(true);
    in.IsAdmin = IsUserAdmin();
    in.Addresses = Addresses;
    return BuildAboutTexts(in);
}

} // namespace kw
