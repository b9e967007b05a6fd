// olvar-validate's call-lengths group: the sound does not depend on how the host cuts the audio
// into calls. At constant settings every call pattern gives what calls of 512 frames give, sample
// for sample; a Level sweep sent as host automation in short calls has no more energy outside
// its tones than the same sweep in calls of 32 frames.
#include "CallPatterns.h"
#include "Groups.h"
#include "Hosting.h"
#include "Runner.h"

#include <algorithm>
#include <iostream>

namespace olvar::validate
{
namespace
{
using calls::Channels;

// The input through the instance in calls of the given lengths, Level set by the host before
// each call to levelAt (first frame of the call) and Pitch held.
template <typename LevelAt>
Channels play (juce::AudioPluginInstance& instance, const Channels& input, const std::vector<int>& lengths, LevelAt&& levelAt)
{
    prepareToProcess (instance, 2, juce::AudioProcessor::singlePrecision, calls::fixtureRate, 1024);
    const auto params = ownParameters (instance);
    params[0]->setValueNotifyingHost (1.0f);
    params[2]->setValueNotifyingHost (0.3f);

    auto output = input;
    juce::MidiBuffer midi;
    int start = 0;

    for (const auto length : lengths)
    {
        params[1]->setValueNotifyingHost (levelAt (start));
        float* channels[] = { output[0].data() + start, output[1].data() + start };
        juce::AudioBuffer<float> buffer (channels, 2, length);
        instance.processBlock (buffer, midi);
        start += length;
    }

    instance.releaseResources();
    return output;
}

int frames (const Channels& signal) { return (int) signal[0].size(); }

void checkConstantSettings (juce::AudioPluginInstance& instance, const char* name, const Channels& input)
{
    const auto steady = [] (int) { return 0.8f; };
    const auto expected = play (instance, input, calls::callLengths (calls::reference, frames (input)), steady);

    for (const auto& pattern : calls::patterns)
    {
        Case test (describe (name, "/calls-of-", pattern.name));
        const auto actual = play (instance, input, calls::callLengths (pattern, frames (input)), steady);

        for (size_t c = 0; c < 2; ++c)
        {
            const auto differs = std::mismatch (actual[c].begin(), actual[c].end(), expected[c].begin());

            if (differs.first != actual[c].end())
                test.check (false, describe ("channel ", c, ", frame ", differs.first - actual[c].begin(), ": ", *differs.first,
                                             " where calls of 512 frames give ", *differs.second));
        }
    }
}

void checkLevelSweep (juce::AudioPluginInstance& instance, const Options& options)
{
    // Two seconds of quiet tones, Level from 0 to 1. Louder than the other quiet fixture and
    // without its drop-outs, so 16-bit noise leaves room to hear a click.
    const auto input = calls::quietSixteenBit (2 * (int) calls::fixtureRate, 4.0, false);
    const auto length = frames (input);
    const auto sweep = [length] (int frame) { return (float) frame / (float) length; };

    const auto spurious = [&] (const calls::CallPattern& pattern)
    {
        const auto output = play (instance, input, calls::callLengths (pattern, length), sweep);
        return calls::energyOutsideTonesDb (output[0], calls::fixtureRate, 100.0, 1000.0);
    };

    const auto floor = spurious ({ "32", 32, 32 });

    for (const auto& pattern : { calls::CallPattern { "1", 1, 1 }, calls::CallPattern { "random 1..16", 1, 16 },
                                 calls::CallPattern { "random 1..64", 1, 64 } })
    {
        Case test (describe ("level-sweep/calls-of-", pattern.name));
        const auto measured = spurious (pattern);
        test.check (measured <= floor + 1.0, describe ("energy outside the tones ", measured, " dB, in calls of 32 frames ", floor, " dB"));

        if (options.verbose)
            std::cout << "       energy outside the tones: " << measured << " dB (calls of 32 frames: " << floor << " dB)\n";
    }
}
} // namespace

void groupCallLengths (const Options& options)
{
    auto instance = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load " + options.plugin.getFullPathName().toStdString()))
        return;

    checkConstantSettings (*instance, "quiet-16-bit", calls::quietSixteenBit (24000));
    checkConstantSettings (*instance, "loud", calls::loud (24000));
    checkLevelSweep (*instance, options);
}

} // namespace olvar::validate
