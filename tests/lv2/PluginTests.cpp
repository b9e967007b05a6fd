// The built LV2 bundle through lilv, as plain LV2 hosts load it (no features offered): its
// ports, its sound against the VST3 for the same blocks, what it makes of host values, the
// host's bypass, the mono variant and the values it reports on its output ports.

#include "LoopbackHttpServer.h"
#include "Lv2Host.h"
#include "ScopedEnvironment.h"
#include "Vst3Bundle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
// Each variant of the plug-in has its own URI, and the mono one is the stereo URI with a fragment
// added.
const std::string stereoUri = OLVAR_LV2_URI;
const std::string monoUri = stereoUri + "#mono";

// The field order matters, because the tests fill this in by position: enable, main, pitch.
struct Settings
{
    float enable = 1.0f, main = 0.5f, pitch = 0.5f;
};

// A few partials and some noise, different in each channel, peaking below -3 dBFS.
std::vector<std::vector<float>> makeSignal (int channels, int frames, unsigned seed = 7)
{
    // A fixed seed gives the same noise on each call, so separate renderings can be compared
    // sample for sample.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.2f, 0.2f);
    std::vector<std::vector<float>> signal ((size_t) channels, std::vector<float> ((size_t) frames));

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const auto t = i / 48000.0;
            // The low partial is 70 Hz in the first channel and 83 Hz in the second, so swapped
            // channels would show. The sum stays within 0.3 + 0.2 + 0.2 = 0.7, about -3.1 dBFS.
            signal[(size_t) c][(size_t) i] = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (70.0 + 13 * c) * t)
                                                      + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 7000.0 * t))
                                           + noise (random);
        }

    return signal;
}

class Lv2PluginTest : public ::testing::Test
{
protected:
    std::unique_ptr<Lv2Instance> instantiate (const std::string& uri = stereoUri, double rate = 48000.0)
    {
        auto instance = std::make_unique<Lv2Instance> (world, world.plugin (uri), rate);
        // A refused instance comes back as null, so tests have one thing to check.
        return instance->isValid() ? std::move (instance) : nullptr;
    }

    // Leaves the host's bypass port alone, so a value a test has set there lasts through render.
    static void apply (Lv2Instance& instance, const Settings& settings)
    {
        instance.setControl ("dbEnable", settings.enable);
        instance.setControl ("dbMain", settings.main);
        instance.setControl ("dbPitch", settings.pitch);
    }

    // Runs the signal through in blocks of the given lengths (repeated until it is used up),
    // the settings applied before each block; in place when asked. Gives the output.
    static std::vector<std::vector<float>> render (Lv2Instance& instance, const std::vector<std::vector<float>>& input,
                                                   const std::vector<int>& blockLengths,
                                                   const std::function<Settings (int block)>& settingsFor, bool inPlace = false)
    {
        // The output starts as a copy of the input, so an in-place run finds its input there. The
        // second copy feeds the runs with separate buffers.
        auto output = input;
        auto source = input;
        const auto frames = (int) input[0].size();
        const auto channels = (int) input.size();
        std::vector<const float*> in ((size_t) channels);
        std::vector<float*> out ((size_t) channels);

        for (int start = 0, block = 0; start < frames; ++block)
        {
            // The lengths repeat and the last block is cut to what is left. With 7, 300, 1, 4096
            // and 65 a round takes 4469 frames, so five rounds and three blocks of a 24000 frame
            // signal leave 1347 for the next block. A length of zero does not advance, so at least
            // one length must be positive or the loop never ends.
            const auto length = std::min (blockLengths[(size_t) block % blockLengths.size()], frames - start);
            apply (instance, settingsFor (block));

            for (int c = 0; c < channels; ++c)
            {
                out[(size_t) c] = output[(size_t) c].data() + start;
                // In place, input and output are the same pointer, as LV2 hosts may connect them.
                in[(size_t) c] = inPlace ? out[(size_t) c] : source[(size_t) c].data() + start;
            }

            instance.run (in.data(), out.data(), (uint32_t) length);
            start += length;
        }

        return output;
    }

    // Belongs to the fixture, so the instances local to a test body are destroyed before the world
    // that loaded them.
    Lv2World world { juce::File (OLVAR_LV2_BUNDLE).getFullPathName().toStdString() };
};

// The VST3 built beside it, through JUCE's VST3 hosting, for the same blocks and settings.
std::vector<std::vector<float>> renderThroughVst3 (const std::vector<std::vector<float>>& input, const std::vector<int>& blockLengths,
                                                   const std::function<Settings (int block)>& settingsFor)
{
    juce::VST3PluginFormat format;
    juce::String error;
    const auto description = describeVst3 (format, juce::File (OLVAR_VST3_BUNDLE), error);
    auto instance = description != nullptr ? format.createInstanceFromDescription (*description, 48000.0, 4096, error) : nullptr;

    // A plug-in that cannot be loaded gives an empty result, which no rendering of a signal can
    // equal.
    if (instance == nullptr)
        return {};

    const auto channels = (int) input.size();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The layout is set before prepareToPlay, since buses may not change once the plug-in is
    // prepared.
    instance->setBusesLayout (layout);
    instance->prepareToPlay (48000.0, 4096);

    const auto parameters = instance->getParameters();
    auto output = input;
    juce::MidiBuffer midi;
    const auto frames = (int) input[0].size();

    for (int start = 0, block = 0; start < frames; ++block)
    {
        const auto length = std::min (blockLengths[(size_t) block % blockLengths.size()], frames - start);
        const auto settings = settingsFor (block);
        // Parameters are taken by position here and by symbol in the LV2 host, so the VST3 must
        // list enable, main and pitch first. They are set before each block, as in render, so both
        // plug-ins see a change at the same frame.
        parameters[0]->setValueNotifyingHost (settings.enable);
        parameters[1]->setValueNotifyingHost (settings.main);
        parameters[2]->setValueNotifyingHost (settings.pitch);

        std::vector<float*> pointers;
        for (auto& channel : output)
            pointers.push_back (channel.data() + start);

        // The buffer only refers to the output's memory, from the current start on. Processing
        // therefore writes straight into the result and needs no copy back.
        juce::AudioBuffer<float> buffer (pointers.data(), channels, length);
        instance->processBlock (buffer, midi);
        start += length;
    }

    return output;
}

Settings steady (int) { return { 1.0f, 0.8f, 0.3f }; }

// The controls move every few blocks, the switch too.
Settings moving (int block)
{
    // The switch is off in each seventh block. Block 6 gives 0, 0.222 and 0.066; the level reaches
    // 0.999 at block 27 and wraps to 0.035 at block 28. Both amounts are whole thousandths from 0
    // to 1.
    return { block % 7 == 6 ? 0.0f : 1.0f, (float) ((block * 37) % 1001) / 1000.0f, (float) ((block * 11) % 1001) / 1000.0f };
}
} // namespace

TEST_F (Lv2PluginTest, NeedsNoFeatureAndRefusesNonsenseRates)
{
    EXPECT_EQ (world.requiredFeatures (stereoUri), std::vector<std::string> {});
    EXPECT_EQ (world.requiredFeatures (monoUri), std::vector<std::string> {});
    EXPECT_NE (instantiate(), nullptr);

    // Zero, negative, not a number and infinite: each must be refused when the instance is made,
    // before any audio runs.
    for (const auto rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_EQ (instantiate (stereoUri, rate), nullptr) << rate;
}

TEST_F (Lv2PluginTest, PortsAreTheParametersTheBypassAndWhatTheEditorShows)
{
    // Listed in port order, because the loop below compares each entry's position with the port's
    // index.
    struct Expected { const char* symbol; const char* name; bool input; float minimum, maximum, defaultValue; bool toggled; };
    const Expected expected[] = {
        { "dbEnable", "Enable", true, 0, 1, 1, true },          { "dbMain", "Level", true, 0, 1, 0.5f, false },
        { "dbPitch", "Pitch", true, 0, 1, 0.5f, false },        { "enabled", "Active (host bypass)", true, 0, 1, 1, true },
        { "lowGain", "Low band gain", false, -6, 6, 0, false }, { "highGain", "High band gain", false, -6, 6, 0, false },
        { "overloadLeft", "Overload left", false, 0, 1, 0, true }, { "overloadRight", "Overload right", false, 0, 1, 0, true },
        { "updateAvailable", "Update available", false, 0, 1, 0, true },
    };

    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Olvar");
    EXPECT_EQ (instance->getNumAudioInputs(), 2);
    EXPECT_EQ (instance->getNumAudioOutputs(), 2);
    const auto& ports = instance->getControlPorts();
    ASSERT_EQ (ports.size(), std::size (expected));

    for (uint32_t index = 0; index < std::size (expected); ++index)
    {
        const auto& port = expected[index];
        const auto& actual = ports[index];
        // The control ports must hold the first nine indices, without a gap, so the audio ports
        // can only come after them.
        EXPECT_EQ (actual.index, index);
        EXPECT_EQ (actual.symbol, port.symbol);
        EXPECT_EQ (actual.name, port.name);
        EXPECT_EQ (actual.isInput, port.input) << port.symbol;
        EXPECT_EQ (actual.minimum, port.minimum) << port.symbol;
        EXPECT_EQ (actual.maximum, port.maximum) << port.symbol;
        EXPECT_EQ (actual.defaultValue, port.defaultValue) << port.symbol;
        EXPECT_EQ (actual.toggled, port.toggled) << port.symbol;
        // Exactly one port may be marked as the one that enables the plug-in; hosts look for that
        // mark and not for the symbol.
        EXPECT_EQ (actual.enablesPlugin, actual.symbol == "enabled") << port.symbol;
    }
}

// Any block lengths, steady or moving controls, in place or not: the LV2 gives what the VST3
// gives for the same blocks.
TEST_F (Lv2PluginTest, SoundsAsTheVst3ForTheSameBlocks)
{
    struct Case { const char* name; std::vector<int> blocks; Settings (*settings) (int); bool inPlace; };
    const Case cases[] = {
        { "steady, 512", { 512 }, steady, false },
        { "steady, one frame at a time", { 1 }, steady, false },
        { "steady, in place, odd lengths", { 7, 300, 1, 4096, 65 }, steady, true },
        { "moving, 32", { 32 }, moving, false },
        { "moving, in place, zero-length runs between", { 0, 511, 0, 3, 2049 }, moving, true },
    };

    const auto input = makeSignal (2, 24000);

    for (const auto& c : cases)
    {
        // A new instance for each case, so no filter or smoothing state carries over from the one
        // before.
        auto instance = instantiate();
        ASSERT_NE (instance, nullptr);
        instance->activate();
        const auto lv2 = render (*instance, input, c.blocks, c.settings, c.inPlace);
        auto vst3Blocks = c.blocks;
        const auto vst3 = renderThroughVst3 (input, vst3Blocks, c.settings);
        ASSERT_FALSE (vst3.empty());
        // Compared without any tolerance: the two formats must give equal samples.
        EXPECT_EQ (lv2, vst3) << c.name;
        // Without this, two plug-ins that both passed the signal through untouched would agree and
        // the case would succeed.
        EXPECT_NE (lv2, input) << c.name;
    }
}

TEST_F (Lv2PluginTest, TheMonoVariantSoundsAsTheVst3InMono)
{
    auto instance = instantiate (monoUri);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getNumAudioInputs(), 1);
    EXPECT_EQ (instance->getNumAudioOutputs(), 1);
    instance->activate();

    const auto input = makeSignal (1, 12000);
    const auto lv2 = render (*instance, input, { 256 }, moving);
    // The moving settings switch off and on along the way, so the mono variant is checked in both
    // states.
    EXPECT_EQ (lv2, renderThroughVst3 (input, { 256 }, moving));
}

// Host values reach the processor as its parameters take them: quantised, clamped, toggles on
// above zero (LV2's rule); values that are no numbers are ignored.
TEST_F (Lv2PluginTest, HostValuesAreTakenAsTheParametersTakeThem)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    // The sound after the given values must equal the sound after the meant ones. Where a value is
    // ignored, the meant one is what was set before: a level that is no number leaves 0.9, and an
    // infinite switch leaves it off.
    struct Case { const char* name; Settings given; Settings meant; };
    const Case cases[] = {
        { "a level between steps", { 1, 0.12345f, 0.3f }, { 1, 0.123f, 0.3f } },
        { "a pitch between steps", { 1, 0.8f, 0.6666f }, { 1, 0.8f, 0.667f } },
        { "levels beyond the range", { 1, 7.0f, -3.0f }, { 1, 1.0f, 0.0f } },
        { "a switch value above zero", { 0.3f, 0.8f, 0.3f }, { 1, 0.8f, 0.3f } },
        { "a negative switch value", { -1.0f, 0.8f, 0.3f }, { 0, 0.8f, 0.3f } },
        { "no number for the level", { 1, nan, 0.3f }, { 1, 0.9f, 0.3f } },
        { "an infinite switch value", { infinity, 0.8f, 0.3f }, { 0, 0.8f, 0.3f } },
        { "infinite levels", { 1, -infinity, infinity }, { 1, 0.9f, 0.2f } },
    };

    const auto input = makeSignal (2, 4096);
    // The level and pitch differ from the port defaults of 0.5, so a plug-in that fell back to the
    // default instead of keeping the last good value would sound different.
    const Settings before { 0, 0.9f, 0.2f }; // what every case starts from

    for (const auto& c : cases)
    {
        const auto renderAfter = [&] (const Settings& settings)
        {
            auto instance = instantiate();
            instance->activate();
            // This output is thrown away; the run is there to bring the instance to the starting
            // settings. Both renderings share this history, so a difference can only come from the
            // settings that follow.
            render (*instance, input, { 512 }, [&] (int) { return before; });
            return render (*instance, input, { 512 }, [&] (int) { return settings; });
        };

        const auto given = renderAfter (c.given);
        EXPECT_EQ (given, renderAfter (c.meant)) << c.name;

        // Equality alone would also hold if both renderings ran to the same infinity.
        for (const auto& channel : given)
            for (const auto sample : channel)
                ASSERT_TRUE (std::isfinite (sample)) << c.name;
    }
}

TEST_F (Lv2PluginTest, OutputPortsReportTheBandGainsAndTheLamps)
{
    auto instance = instantiate();
    instance->activate();

    // Full boost with the balance at the middle: both pairs at +6 dB; a loud input overloads.
    auto loud = makeSignal (2, 4800);
    // The signal can peak at 0.7, so this raises the possible peak to 1.75, well past full scale.
    for (auto& channel : loud)
        for (auto& sample : channel)
            sample *= 2.5f;

    render (*instance, loud, { 480 }, [] (int) { return Settings { 1, 1.0f, 0.5f }; });
    // An output port holds what the last run wrote, so these readings belong to the final block of
    // 480 frames.
    EXPECT_EQ (instance->control ("lowGain"), 6.0f);
    EXPECT_EQ (instance->control ("highGain"), 6.0f);
    EXPECT_EQ (instance->control ("overloadLeft"), 1.0f);
    EXPECT_EQ (instance->control ("overloadRight"), 1.0f);
    EXPECT_EQ (instance->control ("updateAvailable"), 0.0f);

    // Pitch at 1 keeps only the high pair.
    render (*instance, makeSignal (2, 480), { 480 }, [] (int) { return Settings { 1, 1.0f, 1.0f }; });
    // The same instance runs on, so the low pair has to come back from 6 to 0.
    EXPECT_EQ (instance->control ("lowGain"), 0.0f);
    EXPECT_EQ (instance->control ("highGain"), 6.0f);

    // Switched off, the equaliser applies no gain.
    render (*instance, makeSignal (2, 480), { 480 }, [] (int) { return Settings { 0, 1.0f, 1.0f }; });
    // The level and pitch are still at full, so only the switch can have brought this down.
    EXPECT_EQ (instance->control ("highGain"), 0.0f);
}

TEST_F (Lv2PluginTest, EachInstanceAsksOnceAndReportsTheAnswer)
{
    LoopbackHttpServer server (LoopbackHttpServer::answering (202));
    // Set before the instance is made, because the request goes out on instantiation: the server
    // is asked to confirm it before activate is called.
    const ScopedEnvironment endpoint ("OLVAR_UPDATE_ENDPOINT", server.urlFor ("/olvar_update.php"));

    auto instance = instantiate();
    ASSERT_TRUE (server.waitForRequests (1, 5000));
    instance->activate();

    const auto input = makeSignal (2, 64);
    // A plug-in writes its output ports during a run, so blocks have to be processed for the
    // answer to appear. With 10 ms between attempts, this waits about five seconds before giving
    // up.
    for (int attempt = 0; attempt < 500 && instance->control ("updateAvailable") == 0.0f; ++attempt)
    {
        render (*instance, input, { 64 }, steady);
        juce::Thread::sleep (10);
    }

    EXPECT_EQ (instance->control ("updateAvailable"), 1.0f);
    // Destroyed before the count is taken, so a second request sent at any time in the instance's
    // life would be included.
    instance.reset();
    EXPECT_EQ (server.getNumRequests(), 1u);
}

// The host's bypass (lv2:enabled) switches without a click: the output moves from the processed
// to the dry signal along a straight crossfade of 20 ms, and is then the input, bit for bit.
TEST_F (Lv2PluginTest, TheHostsBypassCrossfadesThenPassesTheInput)
{
    constexpr int fadeFrames = 960; // 20 ms at 48 kHz
    const auto input = makeSignal (2, 8192);
    // Full boost makes the processed signal differ clearly from the input, which the weight
    // calculation below depends on.
    const auto boost = [] (int) { return Settings { 1, 1.0f, 0.5f }; };

    auto processed = instantiate();
    processed->activate();
    // The reference: the same signal and settings, never bypassed.
    const auto wet = render (*processed, input, { 1024 }, boost);

    auto bypassed = instantiate();
    bypassed->activate();
    // Two blocks of 1024, just as the reference ran them, so both instances are in the same state
    // when the switch comes at frame 2048.
    auto output = render (*bypassed, std::vector<std::vector<float>> { { input[0].begin(), input[0].begin() + 2048 },
                                                                      { input[1].begin(), input[1].begin() + 2048 } },
                          { 1024 }, boost);
    bypassed->setControl ("enabled", 0.0f);
    // With blocks of 700 the fade covers the first block and 260 frames of the second, so it has
    // to carry on across a block boundary.
    const auto rest = render (*bypassed, std::vector<std::vector<float>> { { input[0].begin() + 2048, input[0].end() },
                                                                          { input[1].begin() + 2048, input[1].end() } },
                              { 700 }, boost);

    // The fade starts from the processed signal alone, which is a weight of 1.
    float lastWeight = 1.0f;

    for (int i = 0; i < (int) rest[0].size(); ++i)
    {
        const auto at = (size_t) (2048 + i);

        if (i >= fadeFrames)
        {
            // Once the fade is over the input must come through exactly, with no trace of the
            // processed signal.
            ASSERT_EQ (rest[0][(size_t) i], input[0][at]) << i;
            ASSERT_EQ (rest[1][(size_t) i], input[1][at]) << i;
            continue;
        }

        // The weight of the processed signal, read back from the mix where it can be.
        const auto difference = wet[0][at] - input[0][at];
        // Where the two signals nearly meet, dividing by their difference would blow rounding
        // errors up past the tolerance.
        if (std::abs (difference) < 1.0e-3f)
            continue;

        // The mix is dry + weight * (wet - dry), solved here for the weight. With dry 0.2, wet 0.6
        // and a mix of 0.5, it is 0.3 / 0.4 = 0.75.
        const auto weight = (rest[0][(size_t) i] - input[0][at]) / difference;
        // A straight line down: 959/960 at the first frame, 0.5 at frame 479 and 0 at frame 959,
        // so the input takes over without a step.
        EXPECT_NEAR (weight, 1.0f - (float) (i + 1) / fadeFrames, 1.0e-3f) << i;
        // The weight may not rise again by more than the tolerance, or the fade would waver
        // audibly.
        EXPECT_LE (weight, lastWeight + 1.0e-3f) << i;
        lastWeight = weight;
    }

    // Bypassed from the first run after activation: no fade at all.
    auto startsBypassed = instantiate();
    // Set before activation, so the first run already finds the plug-in bypassed and has no
    // processed sound to fade from.
    startsBypassed->setControl ("enabled", 0.0f);
    startsBypassed->activate();
    EXPECT_EQ (render (*startsBypassed, input, { 512 }, boost), input);
}
