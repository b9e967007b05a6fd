// olvar-validate's signals and output checks: the test signals played through the plug-in, and
// the scan every output block goes through.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace olvar::validate
{

enum class Signal { music, silence, square, dc, badNumbers };

const char* signalName (Signal signal);

// Two channels of one signal at the given rate: music is a few partials with a beat and noise;
// badNumbers is the music with bursts of NaN, infinities and subnormals in its first half.
template <typename Sample>
std::vector<std::vector<Sample>> makeSignal (Signal signal, double rate, int length);

// Looks through output for NaN, infinities, subnormals and values beyond a bound, remembering
// the first such problem and the largest value seen.
struct OutputScan
{
    // Well above what the equaliser's largest boost makes of a full-scale input.
    static constexpr double defaultBound = 16.0;
    double bound = defaultBound;

    double peak = 0.0;
    std::string problem;

    // The first `channels` channels of a block that starts `position` samples into the output.
    template <typename Sample>
    void scan (const juce::AudioBuffer<Sample>& buffer, int channels, int64_t position);
};

} // namespace olvar::validate
