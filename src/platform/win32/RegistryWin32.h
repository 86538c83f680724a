// The Windows registry behind the registry interface: keys opened in the 64-bit view, read by index
// with buffers sized from the key's own counts.
#pragma once

#include "walkers/RegistryAccess.h"

namespace kw {

// The process-wide Windows registry; stateless, usable from every thread.
TRegistry& Win32Registry();

} // namespace kw
