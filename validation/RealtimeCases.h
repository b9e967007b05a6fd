// olvar-validate: what the realtime groups' cases share, for the VST3 and the LV2 alike.
#pragma once

#include "Signals.h"

#include <algorithm>
#include <vector>

namespace olvar::validate
{

// How a case changes the controls between calls.
enum class Changes { everyCall, someCalls, bypassSwitched };

inline const char* changesName (Changes changes)
{
    switch (changes)
    {
        case Changes::everyCall: return "every-call";
        case Changes::someCalls: return "some-calls";
        case Changes::bypassSwitched: return "bypass-switched";
    }

    return "?";
}

// Music with bursts of NaN, infinities and subnormals in its first half, then digital silence.
template <typename Sample>
std::vector<std::vector<Sample>> realtimeInput (double rate, int length)
{
    auto input = makeSignal<Sample> (Signal::badNumbers, rate, length);

    for (auto& channel : input)
        std::fill (channel.begin() + length * 5 / 8, channel.begin() + length * 7 / 8, Sample());

    return input;
}

} // namespace olvar::validate
