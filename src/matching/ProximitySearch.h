// Proximity matching: in AND mode every pair of different terms must occur at most N words apart.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

class TProximitySearch {
public:
    // Terms are matched case-insensitively; MinDist and MaxDist count words between two terms.
    TProximitySearch(const std::vector<std::u16string>& Terms, int MinDist, int MaxDist);
    ~TProximitySearch();
    TProximitySearch(const TProximitySearch&) = delete;
    TProximitySearch& operator=(const TProximitySearch&) = delete;

    bool HasMatch(std::u16string_view Str);
    // The same; on a match End receives one past the character at which every pair was found.
    bool HasMatch(std::u16string_view Str, std::size_t* End);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace kw
