// Time as the search sees it: 64-bit millisecond ticks of a monotonic clock, read through an
// interface so that tests can drive workers and extractors with a manual clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace kw {

inline std::uint64_t SteadyTickMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

class IClock {
public:
    virtual ~IClock() = default;
    virtual std::uint64_t TickCount() const = 0;
};

class TSteadyClock final : public IClock {
public:
    std::uint64_t TickCount() const override { return SteadyTickMs(); }
};

// The process's one real clock; stateless, so sharing it between threads is safe.
inline const IClock& SteadyClock() {
    static const TSteadyClock clock;
    return clock;
}

// Whole seconds from Start to Now, truncated; 0 when the clock seems to run backwards.
inline std::uint64_t WholeSecondsSince(std::uint64_t Start, std::uint64_t Now) {
    return Now > Start ? (Now - Start) / 1000 : 0;
}

} // namespace kw
