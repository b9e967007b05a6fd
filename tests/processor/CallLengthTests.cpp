// The sound does not depend on how the host cuts the audio into calls: every call pattern gives
// what calls of 512 frames give, a short run of zero samples never resets the filters, a real
// silence still does, and calls of 32 frames or more clear exactly where a block's own silence
// says.

#include "CallPatterns.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using olvar::calls::Channels;

constexpr float level = 0.8f, pitch = 0.3f;

template <typename Sample>
std::vector<std::vector<Sample>> convert (const Channels& input)
{
    std::vector<std::vector<Sample>> result;

    for (const auto& channel : input)
        result.emplace_back (channel.begin(), channel.end());

    return result;
}

// A fresh processor at constant settings, the input through it in calls of the given lengths.
template <typename Sample>
std::vector<std::vector<Sample>> render (const Channels& input, const std::vector<int>& lengths)
{
    OlvarAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (olvar::calls::fixtureRate, 1024);
    processor.prepareToPlay (olvar::calls::fixtureRate, 1024);
    processor.mainParam->setValueNotifyingHost (level);
    processor.pitchParam->setValueNotifyingHost (pitch);

    auto output = convert<Sample> (input);
    juce::MidiBuffer midi;
    int start = 0;

    for (const auto length : lengths)
    {
        Sample* channels[] = { output[0].data() + start, output[1].data() + start };
        juce::AudioBuffer<Sample> buffer (channels, 2, length);
        processor.processBlock (buffer, midi);
        start += length;
    }

    return output;
}

// The engine driven as a block's own silence says, without the stretch counted across calls, at
// the settings as the parameters hold them.
std::vector<std::vector<double>> renderWithEachBlocksOwnSilence (const Channels& input, const std::vector<int>& lengths)
{
    OlvarAudioProcessor settings;
    settings.mainParam->setValueNotifyingHost (level);
    settings.pitchParam->setValueNotifyingHost (pitch);
    const auto heldLevel = (double) settings.mainParam->get();
    const auto heldPitch = (double) settings.pitchParam->get();

    CDSP engine;
    engine.reset();
    auto output = convert<double> (input);
    int start = 0;

    for (const auto length : lengths)
    {
        double peak = 0.0;

        for (const auto& channel : output)
            for (int i = start; i < start + length; ++i)
                peak = std::max (peak, std::abs (channel[(size_t) i]));

        engine.processBlock (output[0].data() + start, output[1].data() + start, length, olvar::calls::fixtureRate,
                             [&] (double& main, double& balance) { main = heldLevel; balance = heldPitch; },
                             peak < 9.999999999999982e-9, false);
        start += length;
    }

    return output;
}

struct Fixture
{
    const char* name;
    Channels signal;
};

int frames (const Channels& signal) { return (int) signal[0].size(); }

template <typename Sample>
void expectSameForEveryPattern (const Fixture& fixture)
{
    const auto expected = render<Sample> (fixture.signal, olvar::calls::callLengths (olvar::calls::reference, frames (fixture.signal)));

    for (const auto& pattern : olvar::calls::patterns)
    {
        const auto actual = render<Sample> (fixture.signal, olvar::calls::callLengths (pattern, frames (fixture.signal)));

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < actual[c].size(); ++i)
                ASSERT_EQ (actual[c][i], expected[c][i]) << fixture.name << ", calls of " << pattern.name
                                                         << ": channel " << c << ", frame " << i;
    }
}
} // namespace

TEST (CallLengths, EveryPatternSoundsAsCallsOf512Frames)
{
    const Fixture fixtures[] = {
        { "quiet 16-bit", olvar::calls::quietSixteenBit (24000) },
        { "loud", olvar::calls::loud (24000) },
    };

    for (const auto& fixture : fixtures)
    {
        expectSameForEveryPattern<float> (fixture);
        expectSameForEveryPattern<double> (fixture);
    }
}

// Ordinary hosts hear what they always heard: with calls of 32 frames or more, a silent call is a
// silence worth clearing by itself.
TEST (CallLengths, CallsOf32FramesOrMoreClearWhereTheirOwnSilenceSays)
{
    const auto signal = olvar::calls::tonesAroundSilence (24000, 9000, 4800);
    const olvar::calls::CallPattern ordinary[] = { { "32", 32, 32 }, { "512", 512, 512 }, { "random 32..1024", 32, 1024 } };

    for (const auto& pattern : ordinary)
    {
        const auto lengths = olvar::calls::callLengths (pattern, frames (signal));
        EXPECT_EQ (render<double> (signal, lengths), renderWithEachBlocksOwnSilence (signal, lengths)) << pattern.name;
    }
}

// The filters ring on into a real silence until it is cleared: the output turns to exact zeros
// within the silence's first 32 frames plus one call, however the calls fall.
TEST (CallLengths, ARealSilenceStillClearsTheFilters)
{
    constexpr int silenceStart = 9000, silenceLength = 4800;
    const auto signal = olvar::calls::tonesAroundSilence (24000, silenceStart, silenceLength);

    for (const auto& pattern : olvar::calls::patterns)
    {
        SCOPED_TRACE (pattern.name);
        const auto output = render<float> (signal, olvar::calls::callLengths (pattern, frames (signal)));
        ASSERT_NE (output[0][silenceStart], 0.0f) << "the filters should still ring when the silence starts";

        const auto clearedBy = silenceStart + OlvarAudioProcessor::silentStretchToClear + pattern.longest - 1;

        for (size_t c = 0; c < 2; ++c)
            for (int i = clearedBy; i < silenceStart + silenceLength; ++i)
                ASSERT_EQ (output[c][(size_t) i], 0.0f) << "channel " << c << ", frame " << i;
    }
}

// The stretch is counted across calls and ended by any sound; an empty call leaves it as it is.
TEST (CallLengths, TheSilentStretchIsCountedAcrossCallsAndEndedBySound)
{
    OlvarAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 64);
    processor.prepareToPlay (48000.0, 64);
    processor.mainParam->setValueNotifyingHost (1.0f);
    juce::MidiBuffer midi;

    const auto call = [&] (int length, float value)
    {
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();

        if (length > 0)
            buffer.setSample (1, length - 1, value);

        processor.processBlock (buffer, midi);
    };

    call (64, 0.5f);
    ASSERT_FALSE (processor.dsp->silenceCleared);

    for (int i = 0; i < 31; ++i)
    {
        call (1, 0.0f);
        call (0, 0.5f);
    }

    EXPECT_FALSE (processor.dsp->silenceCleared) << "31 silent frames cleared the filters";
    call (1, 0.0f);
    EXPECT_TRUE (processor.dsp->silenceCleared) << "32 silent frames did not clear the filters";

    call (16, 0.5f);
    call (16, 0.0f);
    call (15, 0.0f);
    EXPECT_FALSE (processor.dsp->silenceCleared) << "sound did not end the stretch";
    call (1, 0.0f);
    EXPECT_TRUE (processor.dsp->silenceCleared);
}
