// Readable TMatchKind values in test failure messages.
#pragma once

#include "matching/TermMatchers.h"

#include <ostream>

namespace kw {

inline const char* KindName(TMatchKind k) {
    return k == Match_None ? "Match_None" : k == Match_Search ? "Match_Search" : "Match_Ignore";
}

inline void PrintTo(TMatchKind k, std::ostream* os) { *os << KindName(k); }

} // namespace kw
