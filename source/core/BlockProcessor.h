#pragma once

// Block processing around the engine, in plain C++ (the standard library alone), so every
// edition runs the same rules over a host's blocks: the switch, the silence test, the controls
// read for every frame, the overload hold and its hand-off to an editor.

#include "CDSP.h"

#include <atomic>
#include <cmath>

namespace olvar::core
{

class BlockProcessor
{
public:
    // Drives an engine that its owner keeps.
    explicit BlockProcessor (CDSP& engineToDrive) noexcept : engine (engineToDrive) {}

    // Before processing at a sample rate: clears the engine and sets the overload hold's length.
    void prepare (double sampleRate) noexcept;
    void release() noexcept { engine.reset(); }

    // Processes numFrames frames in place; with mono, right is left. readAmounts (main, pitch)
    // gives the controls (0 to 1) once per frame, so a change lands at the next frame. While the
    // switch is off the audio passes untouched and the bar graphs go dark.
    template <typename Sample, typename ReadAmounts>
    void process (Sample* left, Sample* right, int numFrames, double sampleRate, bool enabled, bool mono,
                  ReadAmounts&& readAmounts) noexcept;

    // Bar-graph levels (-1 to 3) and overload lamps (0 or 1), shared with an editor.
    std::atomic<int> lowLampLevel { 1 };
    std::atomic<int> highLampLevel { 1 };
    std::atomic<int> overLampL { 0 };
    std::atomic<int> overLampR { 0 };

    int overHoldCount = 0;
    int overHoldLimit = 0;
    bool overHolding = false;

    // Silent frames since the last sound, counted across calls and capped at the stretch that
    // lets a silent block clear the filters.
    static constexpr int silentStretchToClear = 32;
    int silentFrames = 0;

private:
    template <typename Sample>
    static bool isSilent (const Sample* left, const Sample* right, int numFrames, bool mono) noexcept;
    bool isEndOfSilentStretch (bool blockIsSilent, int numFrames) noexcept;
    void handOverOverloads (int numFrames) noexcept;

    CDSP& engine;
};

// Below this magnitude a sample counts as silence.
constexpr double silenceLevel = 9.999999999999982e-9;

template <typename Sample>
bool BlockProcessor::isSilent (const Sample* left, const Sample* right, int numFrames, bool mono) noexcept
{
    // Written so that a NaN counts as sound.
    const auto quiet = [] (Sample x) { return (double) std::abs (x) < silenceLevel; };

    for (int i = 0; i < numFrames; ++i)
        if (! quiet (left[i]) || (! mono && ! quiet (right[i])))
            return false;

    return true;
}

template <typename Sample, typename ReadAmounts>
void BlockProcessor::process (Sample* left, Sample* right, int numFrames, double sampleRate, bool enabled,
                              bool mono, ReadAmounts&& readAmounts) noexcept
{
    if (! enabled)
    {
        lowLampLevel.store (-1, std::memory_order_relaxed);
        highLampLevel.store (-1, std::memory_order_relaxed);
        return;
    }

    const auto silent = numFrames == 0 || isEndOfSilentStretch (isSilent (left, right, numFrames, mono), numFrames);
    engine.processBlock (left, right, numFrames, sampleRate, readAmounts, silent, mono);
    handOverOverloads (numFrames);
}

} // namespace olvar::core
