#pragma once
#include <chrono>

// The link's reads, writes and connects each run to a deadline on the steady clock.
using LinkClock = std::chrono::steady_clock;

// Whole milliseconds left until `deadline`; 0 once it has passed (a wait of 0 only looks).
inline int MsLeft(LinkClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LinkClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
