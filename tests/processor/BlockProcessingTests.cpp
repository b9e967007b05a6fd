/*
 * Feeds whole blocks to the plug-in's processor and checks the samples, the filter state and the
 * lamp and meter values they leave behind. A fixture test first prepares layout, rate and block
 * size, then sets the controls and processes buffers in place, so a comparison with the input
 * needs a copy taken beforehand. The processor lives for one test, and its filter state and lamps
 * carry over from block to block within it. The signals are seeded and repeat exactly, which is
 * what allows comparisons without a tolerance.
 */
#include "RealtimeProbe.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <random>

namespace
{
using Set = juce::AudioChannelSet;

// Music-like test material: a few partials and some noise, peaking near `peak`.
template <typename Sample>
juce::AudioBuffer<Sample> makeSignal (int numChannels, int numSamples, double peak, unsigned seed = 1)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    juce::AudioBuffer<Sample> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            // The time step is fixed at 48000 Hz whatever rate a test prepares: at 8000 Hz the
            // 7000 Hz partial reaches the engine as about 1167 Hz.
            const auto t = i / 48000.0;
            // The weights add up to 0.9, so dividing by 0.9 below keeps each sample within the
            // given peak. Channel 0 gets a 60 Hz partial and channel 1 one of 70 Hz, so the
            // channels differ.
            const auto value = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (60.0 + 10 * channel) * t)
                             + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 7000.0 * t)
                             + 0.2 * noise (random);
            buffer.setSample (channel, i, (Sample) (peak * value / 0.9));
        }

    return buffer;
}

class BlockProcessingTest : public ::testing::Test
{
protected:
    void prepare (const Set& layout, double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        ASSERT_TRUE (processor.setBusesLayout (buses));
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& buffer)
    {
        processor.processBlock (buffer, midi);
    }

    void setControls (bool enabled, float main, float pitch)
    {
        // setValueNotifyingHost() takes normalised values from 0 to 1, so 0.5 is the middle of a
        // control, not a gain.
        processor.enableParam->setValueNotifyingHost (enabled ? 1.0f : 0.0f);
        processor.mainParam->setValueNotifyingHost (main);
        processor.pitchParam->setValueNotifyingHost (pitch);
    }

    OlvarAudioProcessor processor;
    juce::MidiBuffer midi;
};

// Every state value of the channel is at most `level` in magnitude (0: exactly zero).
bool stateIsBelow (const CDSP& dsp, int channel, double level)
{
    for (int band = 0; band < CDSP::numBands; ++band)
        for (const auto value : { dsp.x1[channel][band], dsp.x2[channel][band], dsp.y1[channel][band], dsp.y2[channel][band] })
            if (std::abs (value) > level)
                return false;

    return true;
}

bool stateIsClear (const CDSP& dsp, int channel)
{
    return stateIsBelow (dsp, channel, 0.0);
}
} // namespace

TEST_F (BlockProcessingTest, FlatSettingsPassEverySampleUnchanged)
{
    prepare (Set::stereo());

    for (const auto pitch : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        // With main in the middle the pitch must not matter. The same processor goes through all
        // four values, so nothing left from one may colour the next.
        setControls (true, 0.5f, pitch);
        auto buffer = makeSignal<double> (2, 512, 0.9);
        const auto original = buffer;
        process (buffer);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (channel, i), original.getSample (channel, i)) << "pitch " << pitch;
    }
}

TEST_F (BlockProcessingTest, SinglePrecisionIsTheRoundedDoublePrecisionResult)
{
    prepare (Set::stereo());
    setControls (true, 0.83f, 0.31f);

    OlvarAudioProcessor reference;
    reference.setRateAndBufferSizeDetails (48000.0, 512);
    reference.prepareToPlay (48000.0, 512);
    reference.mainParam->setValueNotifyingHost (0.83f);
    reference.pitchParam->setValueNotifyingHost (0.31f);

    for (int block = 0; block < 20; ++block)
    {
        auto single = makeSignal<float> (2, 512, 0.8, (unsigned) block);
        juce::AudioBuffer<double> twice;
        // Widening float to double is exact, so both processors start from equal values. The float
        // path therefore has to match a double calculation rounded once at the end.
        twice.makeCopyOf (single);

        process (single);
        reference.processBlock (twice, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (single.getSample (channel, i), (float) twice.getSample (channel, i))
                    << "block " << block << " channel " << channel << " sample " << i;
    }
}

TEST_F (BlockProcessingTest, BoostChangesTheSignalAndReachesTheMeters)
{
    prepare (Set::stereo());
    setControls (true, 1.0f, 0.5f);

    auto buffer = makeSignal<double> (2, 4800, 0.3);
    const auto original = buffer;
    process (buffer);

    EXPECT_GT (buffer.getRMSLevel (0, 0, 4800), original.getRMSLevel (0, 0, 4800));
    EXPECT_EQ (processor.dsp->gain128.load(), 6.0);
    EXPECT_EQ (processor.dsp->gain8k.load(), 6.0);
}

TEST_F (BlockProcessingTest, MonoProcessesOnlyTheFirstChannel)
{
    prepare (Set::mono());
    setControls (true, 0.9f, 0.5f);

    auto buffer = makeSignal<float> (1, 512, 0.5);
    const auto original = buffer;
    process (buffer);

    EXPECT_NE (buffer.getSample (0, 100), original.getSample (0, 100));
    EXPECT_FALSE (stateIsClear (*processor.dsp, 0));
    EXPECT_TRUE (stateIsClear (*processor.dsp, 1));
}

TEST (BlockProcessingLayouts, MonoInputClearsASecondOutputChannel)
{
    // The plug-in refuses mono in, stereo out; a host that forces it still gets a clean output.
    struct ForcedLayoutProcessor : OlvarAudioProcessor
    {
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    };

    ForcedLayoutProcessor processor;
    processor.setPlayConfigDetails (1, 2, 48000.0, 256);
    ASSERT_EQ (processor.getTotalNumInputChannels(), 1);
    ASSERT_EQ (processor.getTotalNumOutputChannels(), 2);
    processor.prepareToPlay (48000.0, 256);
    processor.mainParam->setValueNotifyingHost (0.9f);

    // Both channels are filled, so the silence expected in channel 1 has to come from the
    // processor and not from an empty buffer.
    auto buffer = makeSignal<double> (2, 256, 0.5);
    const auto original = buffer;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (1, 0, 256), 0.0);
    EXPECT_NE (buffer.getSample (0, 100), original.getSample (0, 100));
    EXPECT_TRUE (stateIsClear (*processor.dsp, 1));
}

TEST_F (BlockProcessingTest, SwitchedOffPassesAudioAndDarkensTheMeters)
{
    prepare (Set::stereo());
    setControls (true, 1.0f, 0.5f);
    auto warmUp = makeSignal<double> (2, 512, 0.5);
    process (warmUp);
    // One section's state after a loud block. The block below has other noise (seed 7), so running
    // the engine while switched off would change this value.
    const auto stateBefore = processor.dsp->y1[0][1];

    setControls (false, 1.0f, 0.5f);
    auto buffer = makeSignal<double> (2, 512, 0.5, 7);
    const auto original = buffer;
    process (buffer);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), original.getSample (channel, i));

    EXPECT_EQ (processor.lowLampLevel.load(), -1);
    EXPECT_EQ (processor.highLampLevel.load(), -1);
    EXPECT_EQ (processor.dsp->y1[0][1], stateBefore) << "the engine ran while switched off";
}

TEST_F (BlockProcessingTest, ASilentBlockClearsTheFilterStateOnce)
{
    prepare (Set::stereo());
    setControls (true, 1.0f, 0.5f);
    auto loud = makeSignal<double> (2, 512, 0.5);
    process (loud);
    ASSERT_FALSE (stateIsClear (*processor.dsp, 0));

    juce::AudioBuffer<double> quiet (2, 512);
    quiet.clear();
    quiet.setSample (0, 3, 9.0e-9); // below the silence level, still "silent"
    process (quiet);

    // Cleared after the first frame; the rest of the block leaves only the sections' bias behind.
    EXPECT_TRUE (processor.dsp->silenceCleared);
    // Channel 1 is checked because it got only zeros; channel 0 took the 9.0e-9 at frame 3, after
    // the clearing, and its filters may still hold a trace of it.
    EXPECT_TRUE (stateIsBelow (*processor.dsp, 1, 1.0e-15));

    // The buffer now holds the output of the last call, not the zeros written before. This one
    // sample is enough to make the whole block count as sound.
    quiet.setSample (1, 10, 2.0e-8); // above it: the next block re-arms the clearing
    process (quiet);
    EXPECT_FALSE (processor.dsp->silenceCleared);
}

TEST_F (BlockProcessingTest, OverloadLampHoldsForAboutOneSecond)
{
    prepare (Set::stereo(), 48000.0, 512);
    setControls (true, 0.5f, 0.5f);

    juce::AudioBuffer<double> buffer (2, 512);
    int lastLitBlock = -1;

    // A block adds 1024 counts: blocks 0 to 92 make at most 95232, and block 93 takes the sum past
    // 96000. Running on to 200 blocks, over 2 s, shows that the lamp stays out afterwards.
    for (int block = 0; block < 200; ++block)
    {
        // Cleared each time because processing works in place; the peak of block 0 would otherwise
        // come back in every block and keep the lamp lit.
        buffer.clear();

        if (block == 0)
            buffer.setSample (0, 100, 1.2);

        process (buffer);

        if (processor.overLampL.load() != 0)
            lastLitBlock = block;

        EXPECT_EQ (processor.overLampR.load(), 0);
    }

    // Two counts per sample while holding: the hold passes 96000 counts at the end of
    // block 93 (about 48000 samples), and the lamp goes out with the next block.
    EXPECT_EQ (lastLitBlock, 93);
}

TEST_F (BlockProcessingTest, NegativeExcursionsNeverLightALamp)
{
    prepare (Set::stereo());
    setControls (true, 0.5f, 0.5f);

    juce::AudioBuffer<double> buffer (2, 512);
    buffer.clear();
    // Both values lie beyond -1.0, so a lamp that went by magnitude would light; at flat settings
    // they reach it unchanged.
    buffer.setSample (0, 5, -1.5);
    buffer.setSample (1, 9, -3.0);
    process (buffer);

    EXPECT_EQ (processor.overLampL.load(), 0);
    EXPECT_EQ (processor.overLampR.load(), 0);
}

TEST_F (BlockProcessingTest, BadNumbersNeverReachTheOutput)
{
    for (const auto rate : { 8000.0, 11025.0, 44100.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        prepare (Set::stereo(), rate, 256);
        setControls (true, 1.0f, 0.5f);

        for (int block = 0; block < 200; ++block)
        {
            auto buffer = makeSignal<float> (2, 256, 1.0, (unsigned) block);

            // Bad values go in at blocks 3, 13, 23 and so on up to 193. The blocks between are
            // ordinary, so a NaN that stayed in the filter state would show there.
            if (block % 10 == 3)
            {
                buffer.setSample (0, 7, std::numeric_limits<float>::quiet_NaN());
                buffer.setSample (1, 8, std::numeric_limits<float>::infinity());
                buffer.setSample (0, 9, std::numeric_limits<float>::denorm_min());
            }

            process (buffer);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                {
                    const auto value = buffer.getSample (channel, i);
                    ASSERT_TRUE (std::isfinite (value) && std::abs (value) < 8.0f) << value;
                    // Zero has its own class and passes; only subnormal numbers, which many
                    // processors handle slowly, are ruled out.
                    ASSERT_NE (std::fpclassify (value), FP_SUBNORMAL);
                }
        }
    }
}

TEST_F (BlockProcessingTest, EdgeBlocksAreHandled)
{
    prepare (Set::stereo());
    setControls (true, 1.0f, 0.5f);

    juce::AudioBuffer<float> empty (2, 0);
    // No samples, and below no channels: these two calls pass if they return at all.
    process (empty);

    juce::AudioBuffer<double> noChannels (0, 64);
    process (noChannels);

    // 8192 samples are 16 times the 512 given to prepare(), so anything sized from the announced
    // block would be too small here.
    juce::AudioBuffer<float> longerThanAnnounced = makeSignal<float> (2, 8192, 0.5);
    process (longerThanAnnounced);
    EXPECT_TRUE (std::isfinite (longerThanAnnounced.getSample (1, 8191)));
}

TEST_F (BlockProcessingTest, ProcessingAllocatesAndLocksNothing)
{
    {
        // Zero counts prove nothing if the probe is blind, so it first has to see a vector, a
        // growing string and a mutex. The scope ends before the real measurement, keeping these
        // counts out of it.
        ScopedRealtimeProbe selfCheck;
        const std::vector<float> allocated (100);
        juce::String text ("x");
        text << 12345;
        std::mutex mutex;
        mutex.lock();
        mutex.unlock();
        ASSERT_GE (selfCheck.getAllocations(), 2u) << "the probe does not see allocations";

        if (ScopedRealtimeProbe::canCountLocks())
        {
            ASSERT_GE (selfCheck.getLocks(), 1u) << "the probe does not see locks";
        }
    }

    prepare (Set::stereo(), 48000.0, 512);

    for (const auto precisionIsDouble : { false, true })
    {
        auto floats = makeSignal<float> (2, 512, 0.7);
        auto doubles = makeSignal<double> (2, 512, 0.7);

        size_t allocations = 0, locks = 0;

        for (int block = 0; block < 50; ++block)
        {
            // Changing controls make the engine recompute its coefficients too. (Setting the
            // parameter is the host's side and may lock; only processing is watched.)
            processor.mainParam->setValueNotifyingHost ((float) block / 50.0f);

            // Created after the parameter is set, and anew for each block, so that only the
            // process() call falls within its life.
            const ScopedRealtimeProbe probe;

            if (precisionIsDouble)
                process (doubles);
            else
                process (floats);

            allocations += probe.getAllocations();
            locks += probe.getLocks();
        }

        const auto* precision = precisionIsDouble ? "double" : "single";
        // Checked after the loop, where no probe is alive, so allocations by the test framework
        // are not counted.
        EXPECT_EQ (allocations, 0u) << precision << " precision";

        if (ScopedRealtimeProbe::canCountLocks())
        {
            EXPECT_EQ (locks, 0u) << precision << " precision";
        }
    }
}
