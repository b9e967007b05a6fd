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

    void setActive (bool active) { towardsWet = active; }

    bool isFading() const { return position != (towardsWet ? length : 0); }
    bool isBypassed() const { return ! towardsWet && position == 0; }

    // Mixes one stretch of a fade in place: wet holds the processed frames and becomes the mix.
    // Dry numbers that are not finite count as silence, so they never reach processed output;
    // once the fade has reached either end, the frames are the dry input or the processed one.
    void mix (const float* const* dry, float* const* wet, int channels, int frames);

private:
    int length = 1;       // frames in a whole fade
    int position = 1;     // the processed signal's share, in frames of the fade: 0 to length
    bool towardsWet = true;
};

} // namespace olvar::lv2
