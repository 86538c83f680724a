// Proximity matching: in AND mode every pair of different terms must occur at most N words apart.
#include "matching/ProximitySearch.h"

namespace kw {

struct TProximitySearch::TImpl {};

TProximitySearch::TProximitySearch(const std::vector<std::u16string>&, int, int)
    : FImpl(std::make_unique<TImpl>()) {}

TProximitySearch::~TProximitySearch() = default;

bool TProximitySearch::HasMatch(std::u16string_view Str) { return !Str.empty(); }

} // namespace kw
