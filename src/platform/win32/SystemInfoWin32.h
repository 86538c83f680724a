// The system queries behind the About page: version and product numbers, memory, architecture and
// computer name. The naming and the texts are in services/SystemInfo.h.
#pragma once

#include "services/SystemInfo.h"

#include <string>

namespace kw {

// The version numbers as the system reports them (not as a compatibility layer shows them to
// programs without a manifest), the product number, the suite flags and both architectures.
TOsVersionRecord QueryOsVersion();

// Cached for the run, one result with the memory size and one without.
TWindowsInfo2 GetWindowsInfo(bool WithMemory);
// The edition text of the product-information query for these version numbers.
std::u16string GetWindowsEditionName(const TOsVersionRecord& Version);
// Whether this process runs under WOW64 (a 32-bit program on 64-bit Windows). Cached.
bool IsWow64();
TCpuArchitecture ProcessArchitecture();
TCpuArchitecture SystemArchitecture();
// The computer's name; "[n/a]" when the query fails.
std::u16string GetComputerNameText();

// The About page's texts for this computer and this process.
TAboutTexts AboutTextsForThisComputer(const TVendorAddresses& Addresses);

} // namespace kw
