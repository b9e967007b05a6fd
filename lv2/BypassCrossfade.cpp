#include "BypassCrossfade.h"

#include <algorithm>
#include <cmath>

namespace olvar::lv2
{

void BypassCrossfade::reset (double sampleRate, bool active)
{
    setActive (active);
    wetGain = target;
    step = (float) (1.0 / std::max (1.0, sampleRate * fadeSeconds));
}

void BypassCrossfade::mix (const float* const* dry, float* const* wet, int channels, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        wetGain = wetGain < target ? std::min (target, wetGain + step) : std::max (target, wetGain - step);

        for (int c = 0; c < channels; ++c)
        {
            const auto drySample = std::isfinite (dry[c][i]) ? dry[c][i] : 0.0f;
            wet[c][i] = wetGain * wet[c][i] + (1.0f - wetGain) * drySample;
        }
    }
}

} // namespace olvar::lv2
