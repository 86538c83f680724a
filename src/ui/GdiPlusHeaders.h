// GDI+ for the window's anti-aliased shapes. Its headers need the COM types first and expect min
// and max in their namespace (NOMINMAX removes the macros they were written against).
#pragma once

// clang-format off
#include <windows.h>
#include <objidl.h>
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>
// clang-format on
