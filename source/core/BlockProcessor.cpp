#include "BlockProcessor.h"

#include <algorithm>

namespace olvar::core
{

void BlockProcessor::prepare (double sampleRate) noexcept
{
    engine.reset();
    silentFrames = 0;

    // About one second of hold at two counts per sample; a nonsense rate gives no hold
    // rather than an undefined conversion.
    constexpr double longestHold = 1 << 30;
    overHoldLimit = sampleRate > 0.0 ? (int) std::min (sampleRate * 2.0, longestHold) : 0;
}

// A silent block clears the filters only once the silence has lasted a stretch of frames,
// whatever the calls' lengths: a host's one-frame calls would otherwise reset the filters at every
// zero sample of quiet music. A block of the stretch or longer is such a stretch by itself.
bool BlockProcessor::isEndOfSilentStretch (bool blockIsSilent, int numFrames) noexcept
{
    if (! blockIsSilent)
        silentFrames = 0;
    else
        silentFrames = numFrames >= silentStretchToClear - silentFrames ? silentStretchToClear : silentFrames + numFrames;

    return silentFrames == silentStretchToClear;
}

// The lamps show the engine's overload flags and hold them for about a second: while an
// overload or a hold is active the count advances twice per block.
void BlockProcessor::handOverOverloads (int numFrames) noexcept
{
    const auto flagL = engine.overL;
    const auto flagR = engine.overR;
    const auto over = flagL != 0 || flagR != 0;

    const auto advanceHold = [&]
    {
        if (over || overHolding)
        {
            overHoldCount += numFrames;
            overHolding = true;
        }

        if (overHoldCount > overHoldLimit)
        {
            engine.maxL = 0.0;
            engine.maxR = 0.0;
            overHoldCount = 0;
            overHolding = false;
        }
    };

    advanceHold();
    overLampL.store (flagL, std::memory_order_relaxed);
    overLampR.store (flagR, std::memory_order_relaxed);
    advanceHold();
}

} // namespace olvar::core
