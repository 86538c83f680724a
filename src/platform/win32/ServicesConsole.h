// kwensa-cli's switches for the services: --check-version[=URL] prints the footer's text after a
// check (exit status 0 when the check answered, 2 when it failed, the reason on standard error),
// --about the About page's texts. --check-timeout-ms=N shortens the check's deadline.
#pragma once

#include "config/SettingsFile.h"

#include <string>
#include <utility>
#include <vector>

namespace kw {

// -1 when none of the switches is among Switches (name without "--", value after "="). The vendor's
// addresses come from Settings, or are the built-in ones without it.
int RunServicesConsoleSwitches(const std::vector<std::pair<std::u16string, std::u16string>>& Switches,
                               ISettingsReader* Settings = nullptr);

} // namespace kw
