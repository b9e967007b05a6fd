// olvar-validate's bypass group: the host's bypass switched at random while processing;
// bypassed blocks must be the input, the others processed.
#include "Groups.h"
#include "Hosting.h"
#include "Random.h"
#include "Runner.h"
#include "Signals.h"

namespace olvar::validate
{
namespace
{
// Runs one plug-in instance through two cases, single and then double precision, flipping its
// bypass parameter between blocks and comparing the output with the input exactly. The group
// function loads the instance and stops early if it or its bypass parameter is missing. Each case
// prepares the instance, feeds it a signal block by block, tallies the outcome in this struct and
// turns the tallies into checks.
struct BypassRun
{
    int changedBlocks = 0, bypassedBlocks = 0, differingBypassed = 0;
    bool bypassed = false; // as last switched
};

// The largest difference of a processed block from its input, as the precision holds the input.
template <typename Sample>
double differenceFromInput (const juce::AudioBuffer<Sample>& buffer, const std::vector<std::vector<double>>& input, int start)
{
    double difference = 0.0;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The input is kept in double, so it is rounded here just as it was when the buffer
            // was filled. A float holds 0.1 as about 0.1000000015, and against the unrounded value
            // an untouched block would look changed.
            const auto x = (double) (Sample) input[(size_t) c][(size_t) (start + i)];
            difference = std::max (difference, std::abs ((double) buffer.getSample (c, i) - x));
        }

    return difference;
}

// 600 blocks of 128 samples with the bypass flipped every few blocks.
template <typename Sample>
BypassRun switchWhileProcessing (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& bypass,
                                 const std::vector<std::vector<double>>& input, OutputScan& scan)
{
    juce::AudioBuffer<Sample> buffer (2, 128);
    juce::MidiBuffer midi;
    BypassRun run;

    for (int block = 0; block < 600; ++block)
    {
        // The divisor is drawn anew for each block, so the flips have no fixed period. Block 0
        // flips whatever is drawn, so a run starts bypassed; block 12 flips on a draw of 3, 4 or
        // 6, block 13 on none.
        if (block % uniformInt (3, 11) == 0)
        {
            run.bypassed = ! run.bypassed;
            bypass.setValueNotifyingHost (run.bypassed ? 1.0f : 0.0f);
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
                buffer.setSample (c, i, (Sample) input[(size_t) c][(size_t) (block * 128 + i)]);

        instance.processBlock (buffer, midi);
        scan.scan (buffer, 2, block * 128);
        const auto difference = differenceFromInput (buffer, input, block * 128);

        // The flip came before this block was processed, so the first block after a switch is
        // already held to the new state, with no allowance for a fade.
        if (run.bypassed)
        {
            ++run.bypassedBlocks;
            run.differingBypassed += difference > 0.0 ? 1 : 0;
        }
        else if (difference > 0.0)
        {
            ++run.changedBlocks;
        }
    }

    return run;
}

void checkSwitchedWhileProcessing (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& bypass, bool doublePrecision)
{
    Case test (doublePrecision ? "switched-while-processing/double" : "switched-while-processing/single");
    prepareToProcess (instance, 2, doublePrecision ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision,
                      48000.0, 128);

    findParameter (instance, "Level")->setValueNotifyingHost (1.0f); // a clearly audible effect
    // Must cover the loop's 600 blocks: the last one reads samples 76672 to 76799.
    const auto input = makeSignal<double> (Signal::music, 48000.0, 128 * 600);
    OutputScan scan;
    const auto run = doublePrecision ? switchWhileProcessing<double> (instance, bypass, input, scan)
                                     : switchWhileProcessing<float> (instance, bypass, input, scan);

    test.check (scan.problem.empty(), scan.problem);
    test.check (run.differingBypassed == 0, describe (run.differingBypassed, " of ", run.bypassedBlocks, " bypassed blocks were not the input"));
    // Without this, a plug-in that passed its input through at all times would satisfy the check
    // above.
    test.check (run.changedBlocks > 0, "no processed block differed from its input: the effect never ran");
    test.check (bypass.getValue() == (run.bypassed ? 1.0f : 0.0f), "the bypass parameter does not read back as set");

    // The next case reuses this instance, and its run again counts from a bypass that is off.
    bypass.setValueNotifyingHost (0.0f);
}
} // namespace

void groupBypass (const Options&)
{
    auto instance = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load the plug-in"))
        return;

    auto* bypass = instance->getBypassParameter();

    if (Case test ("has-bypass"); ! test.check (bypass != nullptr, "the host found no bypass parameter"))
        return;

    checkSwitchedWhileProcessing (*instance, *bypass, false);
    checkSwitchedWhileProcessing (*instance, *bypass, true);
}

} // namespace olvar::validate
