// The host's bypass (the lv2:enabled port) without clicks: LV2 asks for a click-free
// transition, so switching crossfades between the processed and the dry signal over 20 ms.
// At rest the plug-in either processes or passes its input untouched without running.
#pragma once

namespace olvar::lv2
{

class BypassCrossfade
{
public:
    static constexpr double fadeSeconds = 0.02;

    // Starts at rest: processing when active, bypassed otherwise.
    void reset (double sampleRate, bool active);

    void setActive (bool active) { target = active ? 1.0f : 0.0f; }

    bool isFading() const { return wetGain != target; }
    bool isBypassed() const { return ! isFading() && target == 0.0f; }

    // Mixes one stretch of a fade in place: wet holds the processed frames and becomes the mix.
    // Dry numbers that are not finite count as silence, so they never reach processed output.
    void mix (const float* const* dry, float* const* wet, int channels, int frames);

private:
    float wetGain = 1.0f;
    float target = 1.0f;
    float step = 1.0f;
};

} // namespace olvar::lv2
