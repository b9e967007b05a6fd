// The plain C++ core that every edition can run without JUCE: its parameter table is what the
// plug-in declares, its amounts are the values the plug-in's parameters hold for the same
// setting, and its block processing over plain channel pointers sounds, lights the lamps and
// holds the overloads exactly as the plug-in does for the same calls and settings.

#include "CallPatterns.h"
#include "PluginProcessor.h"
#include "core/BlockProcessor.h"
#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
using olvar::core::parameters;

// Table and plug-in are matched by position, so swapping two entries on one side fails even if
// both lists hold the same parameters. Floats are compared exactly, since both sides should start
// from the same constants.
TEST (CoreParameters, TheTableIsWhatThePluginDeclares)
{
    OlvarAudioProcessor processor;
    const auto& declared = processor.getParameters();
    // Must stop the test on a mismatch, because the loop indexes the plug-in's list with the
    // table's size.
    ASSERT_EQ ((size_t) declared.size(), parameters.size());

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& definition = parameters[i];
        SCOPED_TRACE (definition.id);
        // JUCE lists parameters by a base type without ID or range, hence the cast.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (declared[(int) i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), definition.id);
        EXPECT_EQ (parameter->getName (64), definition.name);
        // getDefaultValue answers on the 0 to 1 scale, so it is converted back to the parameter's
        // own units before comparing.
        EXPECT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), definition.defaultValue);
        EXPECT_EQ (parameter->getNormalisableRange().start, definition.minimum);
        EXPECT_EQ (parameter->getNormalisableRange().end, definition.maximum);
        EXPECT_EQ (parameter->getNormalisableRange().interval, definition.step);
        // Comparing two booleans checks both directions: a toggle must be a bool parameter, and an
        // amount must not be one.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr,
                   definition.kind == olvar::core::ParameterKind::toggle);
    }
}

// Every value on a fine grid past both ends, the values either side of each half step, extremes
// and seeded random values: bit for bit what the parameter holds once set to them.
TEST (CoreParameters, LegalAmountIsWhatThePluginsParameterHolds)
{
    OlvarAudioProcessor processor;
    std::vector<float> values { 0.0f, -0.0f, 1.0f, std::numeric_limits<float>::denorm_min(), 1e-30f, -1e30f, 1e30f,
                                std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() };

    // From -0.2 to 1.2 in ten-thousandths, which puts ten points into each 0.001 step.
    for (int i = -2000; i <= 12000; ++i)
        values.push_back ((float) i / 10000.0f);

    for (int step = 0; step <= 1000; ++step)
    {
        // Half steps are where rounding flips. Step 0 gives 0.0005, between 0.000 and 0.001; step
        // 1000 gives 1.0005, already past the top. The nextafter neighbours are the closest floats
        // on either side.
        const auto half = ((float) step + 0.5f) * 0.001f;
        values.push_back (half);
        values.push_back (std::nextafter (half, 0.0f));
        values.push_back (std::nextafter (half, 1.0f));
    }

    // The fixed seed makes a failing value come up again on the next run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> any (-0.5f, 1.5f);

    for (int i = 0; i < 100000; ++i)
        values.push_back (any (random));

    for (auto* parameter : { processor.mainParam, processor.pitchParam })
    {
        // The definition has to follow the parameter under test, as both the clamp below and
        // legalAmount take their range from it.
        const auto& definition = parameters[parameter == processor.mainParam ? olvar::core::mainIndex : olvar::core::pitchIndex];

        for (const auto value : values)
        {
            // Only the plug-in's side is clamped here, because JUCE's conversion expects a value
            // inside the range. The core gets the raw value: for 1e30 the parameter is sent 1.0,
            // while legalAmount must get there from 1e30 itself.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (std::clamp (value, definition.minimum, definition.maximum)));
            const auto held = parameter->get();
            const auto legal = olvar::core::legalAmount (definition, value);
            // Compares bits rather than values, since == would let 0.0 pass for -0.0.
            ASSERT_EQ (std::memcmp (&held, &legal, sizeof held), 0) << definition.id << " set to " << value << ": the plug-in holds "
                                                                   << held << ", the core " << legal;
        }
    }
}

// The settings of one call: raw values as a host might send them (off the parameters' grid), and
// the switch, which goes off and on again now and then.
struct CallSettings
{
    bool enable;
    float main, pitch;
};

// Depends on nothing but the call's first frame, so two renderings cut into the same calls get the
// same settings without sharing any state.
CallSettings settingsForCall (int frame)
{
    const auto t = (float) frame / 24000.0f;
    // With calls starting inside 24000 frames, the switch is off for starts in 8000 to 9999 and
    // 18000 to 19999. The level swings between about 0.010 and 0.990, the pitch between 0.05 and
    // 0.95. At frame 0 the level is 0.50037, which has to be snapped to 0.500.
    return { (frame / 2000) % 5 != 4, 0.5f + 0.49f * std::sin (6.3f * t) + 0.00037f, 0.5f - 0.45f * std::cos (4.1f * t) };
}

// Loud material that overloads at the start, a real silence, quiet 16-bit tones with short zero
// runs, then loud again.
olvar::calls::Channels material (int frames)
{
    auto signal = olvar::calls::loud (frames);
    const auto quiet = olvar::calls::quietSixteenBit (frames);

    // Works in fifths. For 24000 frames: 0 to 4799 is four times as loud, 4800 to 9599 is zero,
    // 9600 to 14399 is quiet, and the last two fifths keep the loud signal as it came.
    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            auto& sample = signal[c][(size_t) i];

            if (i < frames / 5)
                sample *= 4.0f;
            else if (i < 2 * frames / 5)
                sample = 0.0f;
            else if (i < 3 * frames / 5)
                sample = quiet[c][(size_t) i];
        }

    return signal;
}

// The lamp state read after one call. The hold count and flag are included so that a drift in the
// holding shows up before it changes a lamp.
struct Lamps
{
    int low, high, overL, overR, holdCount;
    bool holding;

    // Lists the fields by hand: a field added to the struct but not here would differ without
    // failing a test.
    bool operator== (const Lamps& other) const
    {
        return low == other.low && high == other.high && overL == other.overL && overR == other.overR
               && holdCount == other.holdCount && holding == other.holding;
    }
};

// What one path produced. The audio starts as a copy of the input and is overwritten in place,
// call by call.
template <typename Sample>
struct Rendering
{
    std::vector<std::vector<Sample>> audio;
    std::vector<Lamps> lampsAfterEachCall;
};

// The iterator-pair constructor converts each sample to the wanted precision. For one channel only
// the first input channel is taken.
template <typename Sample>
std::vector<std::vector<Sample>> toSamples (const olvar::calls::Channels& input, int numChannels)
{
    std::vector<std::vector<Sample>> result;

    for (int c = 0; c < numChannels; ++c)
        result.emplace_back (input[(size_t) c].begin(), input[(size_t) c].end());

    return result;
}

// Plays the input as a host would, one processBlock per entry of lengths. The lengths must not add
// up to more than the input holds, as start moves on by each of them.
template <typename Sample>
Rendering<Sample> renderThroughPlugin (const olvar::calls::Channels& input, const std::vector<int>& lengths, int numChannels)
{
    OlvarAudioProcessor processor;
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // Layout and rate come before prepareToPlay, so the processor is prepared for the channel
    // count it will be given.
    processor.setBusesLayout ({ { set }, { set } });
    processor.setRateAndBufferSizeDetails (olvar::calls::fixtureRate, 1024);
    processor.prepareToPlay (olvar::calls::fixtureRate, 1024);

    Rendering<Sample> result { toSamples<Sample> (input, numChannels), {} };
    juce::MidiBuffer midi;
    int start = 0;

    for (size_t call = 0; call < lengths.size(); ++call)
    {
        const auto settings = settingsForCall (start);
        // Settings go in through the host's route on the 0 to 1 scale, leaving the snapping to the
        // parameters themselves.
        processor.enableParam->setValueNotifyingHost (settings.enable ? 1.0f : 0.0f);
        processor.mainParam->setValueNotifyingHost (processor.mainParam->convertTo0to1 (std::clamp (settings.main, 0.0f, 1.0f)));
        processor.pitchParam->setValueNotifyingHost (processor.pitchParam->convertTo0to1 (std::clamp (settings.pitch, 0.0f, 1.0f)));

        // In mono the second pointer stays null; the buffer is told of one channel and does not
        // use it.
        Sample* channels[2] {};

        for (int c = 0; c < numChannels; ++c)
            channels[c] = result.audio[(size_t) c].data() + start;

        // A buffer built on existing pointers refers to that memory, so processBlock writes its
        // output straight into result.audio.
        juce::AudioBuffer<Sample> buffer (channels, numChannels, lengths[call]);
        processor.processBlock (buffer, midi);
        result.lampsAfterEachCall.push_back ({ processor.lowLampLevel.load(), processor.highLampLevel.load(), processor.overLampL.load(),
                                               processor.overLampR.load(), processor.overHoldCount, processor.overHolding });
        start += lengths[call];
    }

    return result;
}

// The same calls without a processor, a layout or parameter objects. It must read settingsForCall
// and advance start just as the plug-in path does, or the comparison loses its meaning.
template <typename Sample>
Rendering<Sample> renderThroughCore (const olvar::calls::Channels& input, const std::vector<int>& lengths, int numChannels)
{
    CDSP engine;
    olvar::core::BlockProcessor block (engine);
    block.prepare (olvar::calls::fixtureRate);

    Rendering<Sample> result { toSamples<Sample> (input, numChannels), {} };
    int start = 0;

    for (size_t call = 0; call < lengths.size(); ++call)
    {
        const auto settings = settingsForCall (start);
        // Takes the place of the plug-in's parameter: clamps and snaps the raw setting, then
        // widens it to double.
        const auto main = (double) olvar::core::legalAmount (parameters[olvar::core::mainIndex], settings.main);
        const auto pitch = (double) olvar::core::legalAmount (parameters[olvar::core::pitchIndex], settings.pitch);
        auto* left = result.audio[0].data() + start;
        // Mono hands over the same pointer twice, and the flag in the call below says so.
        auto* right = numChannels == 1 ? left : result.audio[1].data() + start;

        // The callback supplies the amounts by reference. They are fixed before the call, so it
        // does not matter when or how often it is asked.
        block.process (left, right, lengths[call], olvar::calls::fixtureRate, settings.enable, numChannels == 1,
                       [&] (double& m, double& p)
                       {
                           m = main;
                           p = pitch;
                       });
        result.lampsAfterEachCall.push_back ({ block.lowLampLevel.load(), block.highLampLevel.load(), block.overLampL.load(),
                                               block.overLampR.load(), block.overHoldCount, block.overHolding });
        start += lengths[call];
    }

    return result;
}

// Runs both paths over each call pattern and compares audio, then lamps. It returns void because
// ASSERT macros leave the function with a plain return.
template <typename Sample>
void expectCoreSoundsAsThePlugin (int numChannels)
{
    constexpr int frames = 24000;
    const auto input = material (frames);

    for (const auto& pattern : olvar::calls::patterns)
    {
        SCOPED_TRACE (std::string ("calls of ") + pattern.name + ", " + std::to_string (numChannels) + " channel(s)");
        // One list of lengths serves both paths, so entry n of each lamp list belongs to the same
        // call.
        const auto lengths = olvar::calls::callLengths (pattern, frames);
        const auto plugin = renderThroughPlugin<Sample> (input, lengths, numChannels);
        const auto core = renderThroughCore<Sample> (input, lengths, numChannels);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (std::memcmp (&plugin.audio[(size_t) c][(size_t) i], &core.audio[(size_t) c][(size_t) i], sizeof (Sample)), 0)
                    << "channel " << c << ", frame " << i << ": the plug-in gives " << plugin.audio[(size_t) c][(size_t) i]
                    << ", the core " << core.audio[(size_t) c][(size_t) i];

        ASSERT_EQ (plugin.lampsAfterEachCall.size(), core.lampsAfterEachCall.size());

        for (size_t call = 0; call < lengths.size(); ++call)
            ASSERT_TRUE (plugin.lampsAfterEachCall[call] == core.lampsAfterEachCall[call]) << "after call " << call;
    }
}

TEST (CoreBlockProcessing, SoundsAndLightsAsThePluginInSinglePrecision) { expectCoreSoundsAsThePlugin<float> (2); }
TEST (CoreBlockProcessing, SoundsAndLightsAsThePluginInDoublePrecision) { expectCoreSoundsAsThePlugin<double> (2); }
TEST (CoreBlockProcessing, SoundsAndLightsAsThePluginInMono) { expectCoreSoundsAsThePlugin<float> (1); }

// A NaN is sound, not silence: a block of tiny samples and one NaN leaves the filters alone.
TEST (CoreBlockProcessing, ANotANumberIsNotSilence)
{
    CDSP engine;
    olvar::core::BlockProcessor block (engine);
    block.prepare (48000.0);
    std::vector<float> left (64, 1e-12f), right (64, 1e-12f);
    // One bad frame in the middle of one channel has to be enough. A NaN compares false with any
    // limit, so a check that looks for samples above a threshold would miss it.
    left[10] = std::numeric_limits<float>::quiet_NaN();
    block.process (left.data(), right.data(), 64, 48000.0, true, false, [] (double& m, double& p) { m = 0.8; p = 0.5; });
    EXPECT_EQ (block.silentFrames, 0);
}

} // namespace
