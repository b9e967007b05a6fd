// olvar-validate's realtime group: first the probe's own check, then no heap allocation, no
// lock and no system call inside the processor's own processBlock, called directly; through the
// hosted VST3 the calls made by JUCE's host and wrapper are only counted and printed.
#include "Groups.h"
#include "Hosting.h"
#include "PluginProcessor.h"
#include "ProbeSelfTest.h"
#include "Random.h"
#include "RealtimeProbe.h"
#include "Runner.h"
#include "Signals.h"

#include <iostream>

namespace olvar::validate
{
namespace
{
struct Counts
{
    size_t allocations = 0, locks = 0, systemCalls = 0;
};

// The heap allocations, lock calls and system calls of 39 process calls (the first is left
// out), with parameter changes between blocks as the host's automation makes them.
template <typename Sample>
Counts probeProcessBlock (juce::AudioProcessor& processor, int channels, int blockSize)
{
    juce::AudioBuffer<Sample> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    const auto input = makeSignal<Sample> (Signal::badNumbers, 48000.0, blockSize * 40);
    Counts counts;
    const auto params = ownParameters (processor);

    for (int block = 0; block < 40; ++block)
    {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + block * blockSize, blockSize);

        params[(size_t) (block % 3)]->setValueNotifyingHost (block % 3 == 0 ? (block % 6 == 0 ? 1.0f : 0.0f) : randomParameterValue());

        {
            const ScopedRealtimeProbe probe;
            processor.processBlock (buffer, midi);

            if (block > 0) // the host's first call may set itself up
            {
                counts.allocations += probe.getAllocations();
                counts.locks += probe.getLocks();
                counts.systemCalls += probe.getSystemCalls();
            }
        }
    }

    return counts;
}

Counts probeAtPrecision (juce::AudioProcessor& processor, int channels, bool doublePrecision)
{
    return doublePrecision ? probeProcessBlock<double> (processor, channels, 256)
                           : probeProcessBlock<float> (processor, channels, 256);
}

void checkInProcess (int channels, bool doublePrecision, const std::string& suffix)
{
    Case test ("in-process-processBlock/" + suffix);
    OlvarAudioProcessor processor;
    setLayout (processor, channels);
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    const auto counts = probeAtPrecision (processor, channels, doublePrecision);
    test.check (counts.allocations == 0, describe (counts.allocations, " heap allocations inside processBlock"));
    test.check (counts.locks == 0, describe (counts.locks, " locks taken inside processBlock"));
    test.check (counts.systemCalls == 0, describe (counts.systemCalls, " system calls made inside processBlock"));
}

// Through the host and the wrapper, for the record: JUCE 7.0.5's VST3 wrapper
// (JuceVST3Component::processAudio, before it calls processBlock) allocates on
// every call, and JUCE's host on its first calls; neither is the plug-in's code.
void printHosted (int channels, bool doublePrecision, const std::string& suffix)
{
    auto instance = loadPlugin();

    if (instance == nullptr)
        return;

    prepareToProcess (*instance, channels, doublePrecision ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision,
                      48000.0, 256);
    const auto counts = probeAtPrecision (*instance, channels, doublePrecision);
    std::cout << "  hosted " << suffix << ": " << counts.allocations << " allocations, " << counts.locks << " lock calls and "
              << counts.systemCalls << " system calls in 39 process calls, all in JUCE's host and wrapper\n";
}
} // namespace

void groupRealtime (const Options&)
{
    if (Case test ("allocation-hooks"); ! test.check (allocationHooksInstalled(), "allocations cannot be counted here"))
        return;

    checkProbeSeesWhatItCounts();

    for (int channels : { 1, 2 })
        for (const auto doublePrecision : { false, true })
        {
            const auto suffix = describe (channels == 1 ? "mono" : "stereo", doublePrecision ? "/double" : "/single");
            checkInProcess (channels, doublePrecision, suffix);
            printHosted (channels, doublePrecision, suffix);
        }
}

} // namespace olvar::validate
