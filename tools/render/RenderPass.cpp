// olvar-render's passes through the hosted plug-in.
#include "RenderPass.h"

#include <algorithm>
#include <optional>

namespace olvar::render
{
namespace
{
// Feeds a source through the hosted plug-in block by block, in single or double precision, and
// gathers what the pass gave. renderPass rewinds the source and prepares the instance before
// render starts, since render reads the instance's latency first. In the loop the double input is
// metered, converted by copyInto, processed in place and cut to the output's range by takeOutput.
// The output goes to the sink and only then to the output meter, because the sink changes the
// samples to the values it stores.
template <typename Sample>
void copyInto (const juce::AudioBuffer<double>& input, juce::AudioBuffer<Sample>& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        std::transform (input.getReadPointer (channel), input.getReadPointer (channel) + block.getNumSamples(),
                        block.getWritePointer (channel), [] (double sample) { return (Sample) sample; });
}

// The part of a processed block that belongs to the output, which starts outputStart samples
// into the source (negative while the latency is being skipped) and ends at total: scaled by
// gain into output. Gives how many samples that is.
template <typename Sample>
int takeOutput (const juce::AudioBuffer<Sample>& block, int64_t outputStart, int64_t total, double gain,
                juce::AudioBuffer<double>& output)
{
    // With a latency of 100 and blocks of 512, the first block has outputStart -100, so samples
    // 100 to 511 are taken, 412 in all.
    const auto first = std::max<int64_t> (0, -outputStart);
    const auto last = std::min<int64_t> (block.getNumSamples(), total - outputStart);

    // A latency longer than a block leaves whole blocks without output: outputStart -1000 with 512
    // samples gives first 1000 and last 512.
    if (last <= first)
        return 0;

    const auto length = (int) (last - first);

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        std::transform (block.getReadPointer (channel, (int) first), block.getReadPointer (channel, (int) first) + length,
                        output.getWritePointer (channel), [gain] (Sample sample) { return (double) sample * gain; });

    return length;
}

template <typename Sample>
Pass render (juce::AudioPluginInstance& instance, Source& source, int blockSize, const PassPlan& plan,
             const std::function<void (double)>& reportFraction)
{
    const auto gain = plan.gain;
    auto* const sink = plan.sink;
    auto* const inputMeter = plan.inputMeter;
    const auto channels = source.getNumChannels();
    const auto total = source.getLength();
    const auto latency = (int64_t) std::max (0, instance.getLatencySamples());

    juce::AudioBuffer<double> input (channels, blockSize), output (channels, blockSize);
    juce::AudioBuffer<Sample> work (channels, blockSize);
    juce::MidiBuffer midi;
    std::optional<LoudnessMeterThread> outputMeter;

    if (plan.measureOutput)
        outputMeter.emplace (channels, source.getSampleRate());

    // The loop runs latency samples past the source's end, to push out the output the plug-in
    // still holds back.
    for (int64_t position = 0; position < total + latency;)
    {
        const auto numSamples = (int) std::min<int64_t> (blockSize, total + latency - position);
        source.read (input, numSamples);

        // Past the source's end the count clamps to zero, which keeps the run-out from the input's
        // loudness.
        if (inputMeter != nullptr)
            inputMeter->add (input.getArrayOfReadPointers(), (int) std::clamp<int64_t> (total - position, 0, numSamples));

        juce::AudioBuffer<Sample> block (work.getArrayOfWritePointers(), channels, numSamples);
        copyInto (input, block);
        instance.processBlock (block, midi);
        // Events the plug-in put out would otherwise be handed back to it as input with the next
        // block.
        midi.clear();

        if (const auto length = takeOutput (block, position - latency, total, gain, output); length > 0)
        {
            if (sink != nullptr)
                sink->write (output, length);

            if (outputMeter.has_value())
                outputMeter->add (output.getArrayOfReadPointers(), length);
        }

        position += numSamples;
        // The divisor is at least 1, so an empty source does not divide zero by zero.
        reportFraction ((double) std::clamp<int64_t> (position - latency, 0, total) / (double) std::max<int64_t> (total, 1));
    }

    return { outputMeter.has_value() ? outputMeter->getReading() : LoudnessReading {},
             sink != nullptr ? sink->getClippedSamples() : 0, {} };
}
} // namespace

Pass renderPass (HostedPlugin& plugin, Source& source, const PassPlan& plan, const std::function<void (double)>& reportFraction)
{
    source.rewind();
    const auto& host = plugin.getHost();
    auto& instance = plugin.prepare (source.getSampleRate(), host.blockSize, source.getNumChannels());

    auto pass = host.doublePrecision ? render<double> (instance, source, host.blockSize, plan, reportFraction)
                                     : render<float> (instance, source, host.blockSize, plan, reportFraction);
    pass.settingsText = plugin.describeSettings();
    return pass;
}

} // namespace olvar::render
