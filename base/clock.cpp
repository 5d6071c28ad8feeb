/*
 * Reads the steady clock in milliseconds, cut to unsigned so it wraps.
 */
#include "base/clock.h"

#include <chrono>

unsigned tickCount()
{
    using namespace std::chrono;
    return static_cast<unsigned>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
