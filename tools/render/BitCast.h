// olvar-render's sample storage: float samples travel in JUCE's int sample arrays as their bit
// patterns, both when a file is read and when one is written.
#pragma once

#include <cstring>

namespace olvar::render
{

template <typename To, typename From>
To bitCast (From value)
{
    static_assert (sizeof (To) == sizeof (From));
    To result;
    std::memcpy (&result, &value, sizeof (result));
    return result;
}

} // namespace olvar::render
