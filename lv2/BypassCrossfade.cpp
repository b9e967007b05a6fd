#include "BypassCrossfade.h"

#include <algorithm>
#include <cmath>

namespace olvar::lv2
{

void BypassCrossfade::reset (double sampleRate, bool active)
{
    length = (int) std::clamp (std::round (sampleRate * fadeSeconds), 1.0, 1.0e6);
    towardsWet = active;
    position = active ? length : 0;
}

void BypassCrossfade::mix (const float* const* dry, float* const* wet, int channels, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        position = towardsWet ? std::min (length, position + 1) : std::max (0, position - 1);

        if (position == length)
            continue;

        for (int c = 0; c < channels; ++c)
        {
            if (position == 0)
            {
                wet[c][i] = dry[c][i];
                continue;
            }

            const auto wetGain = (float) position / (float) length;
            const auto drySample = std::isfinite (dry[c][i]) ? dry[c][i] : 0.0f;
            wet[c][i] = wetGain * wet[c][i] + (1.0f - wetGain) * drySample;
        }
    }
}

} // namespace olvar::lv2
