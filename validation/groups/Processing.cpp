// olvar-validate's processing group: rates x block sizes x layouts x precisions (those the
// plug-in supports: the LV2 edition has single only), every signal through each. No NaN,
// infinity or subnormal may come out, the output stays bounded, and the music comes back after
// bursts of bad numbers.
#include "Groups.h"
#include "Hosting.h"
#include "Random.h"
#include "Runner.h"
#include "Signals.h"

#include <cstring>
#include <iostream>

namespace olvar::validate
{
namespace
{
constexpr int randomBlocks = -1;

struct Played
{
    OutputScan scan;
    double tailEnergy = 0.0; // of the last quarter, where the music must be back after the bursts
};

// The input through the instance in blocks of blockSize (random sizes up to maximum for
// randomBlocks). Switched on, every block is scanned; switched off, it must be the input.
template <typename Sample>
Played play (juce::AudioPluginInstance& instance, const std::vector<std::vector<Sample>>& input, int channels,
             int blockSize, int maximum, bool enabled)
{
    const auto length = (int) input[0].size();
    juce::AudioBuffer<Sample> buffer (channels, maximum);
    juce::MidiBuffer midi;
    Played played;

    for (int position = 0; position < length && played.scan.problem.empty();)
    {
        const auto n = juce::jmin (length - position, blockSize == randomBlocks ? uniformInt (1, maximum) : blockSize);
        buffer.setSize (channels, n, false, false, true);

        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + position, n);

        instance.processBlock (buffer, midi);

        // Switched off, the audio passes untouched, bad numbers and all.
        if (enabled)
            played.scan.scan (buffer, channels, position);
        else
            for (int c = 0; c < channels && played.scan.problem.empty(); ++c)
                if (std::memcmp (buffer.getReadPointer (c), input[(size_t) c].data() + position, sizeof (Sample) * (size_t) n) != 0)
                    played.scan.problem = describe ("switched off, the output differs from the input in the block at sample ", position);

        for (int c = 0; c < channels; ++c)
            for (int i = juce::jmax (0, length * 3 / 4 - position); i < n; ++i)
                played.tailEnergy += (double) buffer.getSample (c, i) * (double) buffer.getSample (c, i);

        position += n;
    }

    return played;
}

// One case: every signal at random settings. Gives the largest output seen.
template <typename Sample>
double runProcessingCase (juce::AudioPluginInstance& instance, double rate, int blockSize, int channels)
{
    const auto doublePrecision = std::is_same_v<Sample, double>;
    Case test (describe (rate, "Hz/", blockSize == randomBlocks ? std::string ("random-blocks") : describe ("block-", blockSize),
                         channels == 1 ? "/mono" : "/stereo", doublePrecision ? "/double" : "/single"));

    instance.releaseResources();

    if (! test.check (setLayout (instance, channels), "the plug-in refused the layout"))
        return 0.0;

    instance.setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision);
    const auto maximum = blockSize == randomBlocks ? 2048 : blockSize;
    instance.setRateAndBufferSizeDetails (rate, maximum);
    instance.prepareToPlay (rate, maximum);

    const auto params = ownParameters (instance);
    const auto enabled = uniformInt (0, 7) != 0;
    params[0]->setValueNotifyingHost (enabled ? 1.0f : 0.0f);
    params[1]->setValueNotifyingHost (randomParameterValue());
    params[2]->setValueNotifyingHost (randomParameterValue());

    const auto length = juce::jmax (2048, 2 * maximum);
    double peak = 0.0;

    for (auto signal : { Signal::music, Signal::silence, Signal::square, Signal::dc, Signal::badNumbers })
    {
        const auto played = play (instance, makeSignal<Sample> (signal, rate, length), channels, blockSize, maximum, enabled);
        test.check (played.scan.problem.empty(), describe (signalName (signal), " (Enable ", params[0]->getValue(), ", Level ",
                                                           params[1]->getValue(), ", Pitch ", params[2]->getValue(), "): ",
                                                           played.scan.problem));
        peak = std::max (peak, played.scan.peak);

        // After the bursts the music must come back rather than stay muted.
        if (signal == Signal::badNumbers && played.scan.problem.empty())
            test.check (played.tailEnergy > 0.0, "the output stayed silent after the NaN/inf/subnormal bursts");
    }

    instance.releaseResources();
    return peak;
}
} // namespace

void groupProcessing (const Options& options)
{
    auto instance = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load " + options.plugin.getFullPathName().toStdString()))
        return;

    const std::vector<double> allRates { 8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };
    const std::vector<int> allBlocks { 1, 2, 15, 32, 64, 441, 512, 1024, 4096, randomBlocks };
    const auto rates = options.quick ? std::vector<double> { 8000, 44100, 96000, 384000 } : allRates;
    const auto blocks = options.quick ? std::vector<int> { 1, 15, 512, randomBlocks } : allBlocks;
    double overallPeak = 0.0;

    for (auto rate : rates)
        for (auto block : blocks)
            for (int channels : { 1, 2 })
            {
                overallPeak = std::max (overallPeak, runProcessingCase<float> (*instance, rate, block, channels));

                if (instance->supportsDoublePrecisionProcessing())
                    overallPeak = std::max (overallPeak, runProcessingCase<double> (*instance, rate, block, channels));
            }

    std::cout << "  largest output peak seen: " << overallPeak << " (bound " << OutputScan::defaultBound << ")\n";
}

} // namespace olvar::validate
