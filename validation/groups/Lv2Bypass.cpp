// olvar-validate's bypass group for the LV2 edition: the host's bypass (the lv2:enabled port)
// switched at random while processing. LV2 asks for a click-free switch, and the plug-in
// crossfades over 20 ms: once a fade is over, a bypassed block is its input bit for bit (the
// processor does not run). During a fade, output = dry + gain x (processed - dry), so how much
// the output bends (its second difference: the change of its step) is at most what the dry and
// the processed signals bend by themselves, measured at rest, plus what the gain's ramp adds:
// where it starts, stops or turns back its slope changes by 2 / fade length, times the gap
// between the signals, and its slope times their steps. A switch without a fade bends the
// output by the whole gap, which the low tones played here make tens of times larger than that
// bound. Bends, not steps: a processed signal resumed after a rest rings in its low bands, which
// steepens it for a while, but hardly bends it.
#include "Groups.h"
#include "Hosting.h"
#include "Random.h"
#include "Runner.h"
#include "Signals.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iostream>

namespace olvar::validate
{
namespace
{
// Samples after a switch until its fade is over: 20 ms.
int fadeSamples (double rate)
{
    return (int) std::round (rate * 0.02);
}

// Two low tones per channel: small steps from sample to sample, from the very first, and far
// from what Level at 1 makes of them (the 68 and 128 Hz bands), so that a click would stand out.
// They ride on a small offset that keeps every frame far above the processor's silence level:
// a block of one frame at a zero crossing would otherwise count as silence and clear the
// filters, a click of the processor's own in any format (docs/architecture.md, "The LV2 edition").
std::vector<std::vector<float>> lowTones (double rate, int length)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) length));
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;

    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            const auto t = (double) i / rate;
            const auto shift = 10.0 * (double) c;
            channels[c][(size_t) i] = (float) (0.001 + 0.3 * std::sin (twoPi * (55.0 + shift) * t) + 0.3 * std::sin (twoPi * (110.0 + shift) * t));
        }

    return channels;
}

bool sameBits (const float* a, const float* b, int n)
{
    return std::memcmp (a, b, sizeof (float) * (size_t) n) == 0;
}

// What a sample that is not surely bypassed at rest may be: the input itself while bypassed
// (after a fade turned back midway, rest comes sooner than a whole fade), or else a finite,
// bounded number, subnormal only as a fading share of a subnormal input (the dry signal's own).
// Gives what is wrong with it, or nothing.
std::string wrongSample (float y, float x, bool bypassed, bool rests)
{
    const auto kind = std::fpclassify (y);

    if (bypassed && sameBits (&y, &x, 1))
        return {};

    if (kind == FP_NAN || kind == FP_INFINITE)
        return kind == FP_NAN ? "NaN" : "infinity";

    if (std::abs (y) > OutputScan::defaultBound)
        return "unbounded value";

    if (kind == FP_SUBNORMAL && (rests || std::fpclassify (x) != FP_SUBNORMAL))
        return "subnormal";

    return {};
}

struct SwitchedRun
{
    std::string problem; // the first wrong sample outside the blocks bypassed after a fade
    int switches = 0, turnedBackMidFade = 0;
    int restingBypassedBlocks = 0, differingRestingBypassed = 0, changedRestingProcessed = 0;
    double restingStep = 0.0; // the largest step from one sample to the next
    double restingBend = 0.0, fadeBend = 0.0; // the largest second differences: changes of step
    double dryPeak = 0.0, wetPeak = 0.0, largestGap = 0.0; // at rest; the gap is processed against input
};

// The input in blocks of random length, the bypass switched before a block after a random time
// of up to three fades: some fades complete, some turn back midway (blocks stay shorter than
// half a fade, so that a switch can come in time).
SwitchedRun switchWhileProcessing (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& bypass,
                                   const std::vector<std::vector<float>>& input, int channels, double rate)
{
    const auto fade = fadeSamples (rate);
    const auto longestBlock = std::min (512, fade / 2);
    const auto length = (int64_t) input[0].size();
    juce::AudioBuffer<float> buffer (channels, longestBlock);
    juce::MidiBuffer midi;
    SwitchedRun run;
    bool bypassed = false;
    int64_t switchedAt = -fade, nextSwitch = uniformInt (1, 3 * fade);
    std::vector<std::array<float, 2>> previous ((size_t) channels, { 0.0f, 0.0f }); // the last two samples

    for (int64_t position = 0; position < length;)
    {
        const auto n = (int) std::min<int64_t> (length - position, uniformInt (1, longestBlock));

        if (position >= nextSwitch)
        {
            run.turnedBackMidFade += position - switchedAt < fade ? 1 : 0;
            ++run.switches;
            bypassed = ! bypassed;
            bypass.setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
            switchedAt = position;
            nextSwitch = position + uniformInt (1, 3 * fade);
        }

        buffer.setSize (channels, n, false, false, true);

        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + position, n);

        instance.processBlock (buffer, midi);
        const auto blockRests = position - switchedAt >= fade;
        bool differs = false;

        for (int c = 0; c < channels; ++c)
            differs = differs || ! sameBits (buffer.getReadPointer (c), input[(size_t) c].data() + position, n);

        if (bypassed && blockRests)
        {
            ++run.restingBypassedBlocks;
            run.differingRestingBypassed += differs ? 1 : 0;
        }

        run.changedRestingProcessed += ! bypassed && blockRests && differs ? 1 : 0;

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const auto at = position + i;
                const auto y = buffer.getSample (c, i);
                const auto x = input[(size_t) c][(size_t) at];
                const auto rests = at - switchedAt >= fade;
                auto& last = previous[(size_t) c];

                if (at > 1)
                {
                    auto& largestBend = rests ? run.restingBend : run.fadeBend;
                    largestBend = std::max (largestBend, std::abs ((double) y - 2.0 * (double) last[0] + (double) last[1]));
                }

                if (rests)
                {
                    run.restingStep = std::max (run.restingStep, std::abs ((double) y - (double) last[0]));
                    auto& peak = bypassed ? run.dryPeak : run.wetPeak;
                    peak = std::max (peak, std::abs ((double) y));

                    if (! bypassed)
                        run.largestGap = std::max (run.largestGap, std::abs ((double) y - (double) x));
                }

                if (const auto wrong = wrongSample (y, x, bypassed, rests); ! (bypassed && blockRests) && run.problem.empty() && ! wrong.empty())
                    run.problem = describe (wrong, " (", y, ") in the output at sample ", at, ", channel ", c, ", ",
                                            at - switchedAt, " samples after the bypass was switched ", bypassed ? "on" : "off");

                last = { y, last[0] };
            }

        position += n;
    }

    return run;
}

void checkSwitchedWhileProcessing (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& bypass, int channels,
                                   double rate, bool badNumbers, const Options& options)
{
    Case test (describe ("switched-while-processing/", channels == 1 ? "mono/" : "stereo/", rate, "Hz/",
                         badNumbers ? signalName (Signal::badNumbers) : "low tones"));
    bypass.setValueNotifyingHost (0.0f);
    prepareToProcess (instance, channels, juce::AudioProcessor::singlePrecision, rate, 512);
    findParameter (instance, "Level")->setValueNotifyingHost (1.0f);

    const auto length = (int) (rate * 3.0);
    const auto input = badNumbers ? makeSignal<float> (Signal::badNumbers, rate, length) : lowTones (rate, length);
    const auto run = switchWhileProcessing (instance, bypass, input, channels, rate);

    test.check (run.problem.empty(), run.problem);
    test.check (run.restingBypassedBlocks > 0 && run.turnedBackMidFade > 0,
                describe ("the switches left ", run.restingBypassedBlocks, " blocks bypassed after a fade and turned back ",
                          run.turnedBackMidFade, " fades midway: the case tests too little"));
    test.check (run.differingRestingBypassed == 0, describe (run.differingRestingBypassed, " of ", run.restingBypassedBlocks,
                                                             " blocks bypassed after the 20 ms fade were not the input bit for bit"));
    test.check (run.changedRestingProcessed > 0, "no processed block differed from its input: the effect never ran");

    if (badNumbers)
        return;

    const auto bound = run.restingBend + 2.0 * (2.0 * run.restingStep + run.dryPeak + run.wetPeak) / fadeSamples (rate);

    if (options.verbose)
        std::cout << "       " << run.switches << " switches (" << run.turnedBackMidFade << " midway): largest bend in a fade "
                  << run.fadeBend << ", allowed " << bound << " (at rest " << run.restingBend << "); a switch without a fade bends by up to "
                  << run.largestGap << "\n";

    test.check (run.fadeBend <= bound, describe ("a bend of ", run.fadeBend, " during a fade: a click (the signals' own bends and the ",
                                                 "fade's corners allow ", bound, ")"));
    test.check (run.largestGap > 4.0 * bound, describe ("processed and dry differ by at most ", run.largestGap,
                                                        ": too little for a click to show against the bound of ", bound));
}

// Activation starts at rest in the state the bypass holds, without a fade, whatever it was
// switched to while released: bypassed, the first block is the input; processing, it is what an
// instance never bypassed makes of it.
void checkStartsAtRest (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& bypass, int channels)
{
    Case test (describe ("starts-at-rest-after-activation/", channels == 1 ? "mono" : "stereo"));
    auto reference = loadPlugin();

    if (! test.check (reference != nullptr, "cannot load a second instance"))
        return;

    const auto input = lowTones (48000.0, 512);
    juce::AudioBuffer<float> buffer (channels, 512), expected (channels, 512);
    juce::MidiBuffer midi;

    for (auto* plugin : { &instance, reference.get() })
        findParameter (*plugin, "Level")->setValueNotifyingHost (1.0f);

    for (const auto bypassed : { true, false, true, false })
    {
        instance.releaseResources();
        bypass.setValueNotifyingHost (bypassed ? 1.0f : 0.0f);

        for (auto* plugin : { &instance, reference.get() })
            prepareToProcess (*plugin, channels, juce::AudioProcessor::singlePrecision, 48000.0, 512);

        for (int c = 0; c < channels; ++c)
        {
            buffer.copyFrom (c, 0, input[(size_t) c].data(), 512);
            expected.copyFrom (c, 0, input[(size_t) c].data(), 512);
        }

        instance.processBlock (buffer, midi);

        if (! bypassed)
            reference->processBlock (expected, midi);

        for (int c = 0; c < channels; ++c)
            test.check (sameBits (buffer.getReadPointer (c), expected.getReadPointer (c), 512),
                        describe ("switched ", bypassed ? "on" : "off", " while released, the first block after activation was not ",
                                  bypassed ? "the input" : "processed in full", " (channel ", c, ")"));
    }

    bypass.setValueNotifyingHost (0.0f);
}
} // namespace

void groupLv2Bypass (const Options& options)
{
    auto instance = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load the plug-in"))
        return;

    auto* bypass = instance->getBypassParameter();

    if (Case test ("has-bypass"); ! test.check (bypass != nullptr, "the host found no bypass parameter (lv2:enabled)"))
        return;

    for (int channels : { 2, 1 })
    {
        for (auto rate : { 8000.0, 48000.0, 192000.0 })
            checkSwitchedWhileProcessing (*instance, *bypass, channels, rate, false, options);

        checkSwitchedWhileProcessing (*instance, *bypass, channels, 48000.0, true, options);
        checkStartsAtRest (*instance, *bypass, channels);
    }
}

} // namespace olvar::validate
