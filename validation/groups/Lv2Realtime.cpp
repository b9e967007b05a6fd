// olvar-validate's realtime group for the LV2 edition, strictly: no heap allocation, no lock and
// no system call inside the plug-in's run, watched through lilv (a probe holds the run call
// alone; the host sets the ports and fills the buffers outside it). Runs of 32 and 512 frames,
// stereo and mono, in place and not, with the controls changed on every run or on some, or the
// bypass switched (its crossfades included); the input has bursts of NaN, infinities and
// subnormals, then silence, and every few runs come with a run of no frames. This host's own
// processBlock is held to the same rule, so that what the other groups measure is the plug-in.
#include "Groups.h"
#include "Hosting.h"
#include "Lv2Hosting.h"
#include "ProbeSelfTest.h"
#include "Random.h"
#include "RealtimeCases.h"
#include "RealtimeProbe.h"
#include "RealtimeTally.h"
#include "Runner.h"
#include "Signals.h"

#include <array>
#include <cmath>
#include <iostream>

namespace olvar::validate
{
namespace
{
constexpr double rate = 48000.0;
constexpr int runsPerCase = 400;
constexpr int zeroLengthEvery = 16;

// A new value for a control port within its range; a switch goes off one time in eight.
float randomControlValue (const Lv2ControlPort& port)
{
    if (port.toggled)
        return uniformInt (0, 7) == 0 ? port.minimum : port.maximum;

    return port.minimum + randomParameterValue() * (port.maximum - port.minimum);
}

// The host's side of one run, outside the probe: the controls as the case changes them.
class ControlChanges
{
public:
    ControlChanges (const Lv2Instance& instance, Changes changesToMake, int frames)
        : changes (changesToMake),
          // A bypass held for up to three crossfades: some fades complete, some turn back midway.
          longestDwell (3 * (int) std::ceil (rate * 0.02 / frames) + 1)
    {
        for (const auto& port : instance.getControlPorts())
            if (port.isInput)
                (port.enablesPlugin ? bypass : parameters).push_back (port);
    }

    void beforeRun (Lv2Instance& instance, int run)
    {
        if (changes == Changes::everyCall)
            for (const auto& port : parameters)
                instance.setControl (port.index, randomControlValue (port));
        else if (run % 8 == 0)
        {
            const auto& port = parameters[(size_t) uniformInt (0, (int) parameters.size() - 1)];
            instance.setControl (port.index, randomControlValue (port));
        }

        if (changes == Changes::bypassSwitched && --dwell <= 0)
        {
            for (const auto& port : bypass)
                instance.setControl (port.index, instance.control (port.index) > 0.0f ? port.minimum : port.maximum);

            dwell = uniformInt (1, longestDwell);
        }
    }

private:
    const Changes changes;
    const int longestDwell;
    std::vector<Lv2ControlPort> parameters, bypass;
    int dwell = 0;
};

void probeRun (Lv2Instance& instance, const float* const* in, float* const* out, int frames, RealtimeTally& tally)
{
    const ScopedRealtimeProbe probe;
    instance.run (in, out, (uint32_t) frames);
    tally.add (probe, (size_t) frames);
}

RealtimeTally checkRuns (const Lv2World& world, int channels, int frames, bool inPlace, Changes changes)
{
    Case test (describe ("lilv-run/", channels == 1 ? "mono/" : "stereo/", frames, "-frames/",
                         inPlace ? "in-place/" : "separate-buffers/", changesName (changes)));
    Lv2Instance instance (world, world.plugin (lv2Uri (channels)), rate);
    RealtimeTally tally;

    if (! test.check (instance.isValid(), "the plug-in did not instantiate"))
        return tally;

    const auto input = realtimeInput<float> (rate, frames * runsPerCase);
    std::vector<std::vector<float>> inputs ((size_t) channels, std::vector<float> ((size_t) frames));
    auto outputs = inputs;
    std::vector<const float*> in;
    std::vector<float*> out;

    for (int c = 0; c < channels; ++c)
    {
        in.push_back (inputs[(size_t) c].data());
        out.push_back (inPlace ? inputs[(size_t) c].data() : outputs[(size_t) c].data());
    }

    ControlChanges controls (instance, changes, frames);
    instance.activate();

    for (int run = 0; run < runsPerCase; ++run)
    {
        for (int c = 0; c < channels; ++c)
            std::copy_n (input[(size_t) c].begin() + run * frames, frames, inputs[(size_t) c].begin());

        controls.beforeRun (instance, run);

        // Every few runs, a run of no frames first, as some hosts make.
        if (run % zeroLengthEvery == 0)
            probeRun (instance, in.data(), out.data(), 0, tally);

        probeRun (instance, in.data(), out.data(), frames, tally);
    }

    instance.deactivate();
    tally.check (test, describe (tally.getCalls(), " runs"), true);
    return tally;
}

// This host's processBlock around the plug-in's run: setting the ports from the parameters and
// the buffers' pointers must add nothing either.
void checkHostProcessBlock (int channels)
{
    Case test (describe ("host-processBlock/", channels == 1 ? "mono" : "stereo"));
    auto instance = loadPlugin();

    if (! test.check (instance != nullptr, "cannot load the plug-in"))
        return;

    prepareToProcess (*instance, channels, juce::AudioProcessor::singlePrecision, rate, 256);
    const auto params = ownParameters (*instance);
    auto* bypass = instance->getBypassParameter();
    const auto input = realtimeInput<float> (rate, 256 * 200);
    juce::AudioBuffer<float> buffer (channels, 256);
    juce::MidiBuffer midi;
    RealtimeTally tally;

    for (int block = 0; block < 200; ++block)
    {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + block * 256, 256);

        params[(size_t) (block % 3)]->setValueNotifyingHost (randomParameterValue());

        if (block % 10 == 0)
            bypass->setValueNotifyingHost (bypass->getValue() < 0.5f ? 1.0f : 0.0f);

        const ScopedRealtimeProbe probe;
        instance->processBlock (buffer, midi);
        tally.add (probe, 256);
    }

    tally.check (test, "200 process calls", true);
}
} // namespace

void groupLv2Realtime (const Options& options)
{
    if (Case test ("allocation-hooks"); ! test.check (allocationHooksInstalled(), "allocations cannot be counted here"))
        return;

    checkProbeSeesWhatItCounts();

    const auto& world = lv2WorldOf (options.plugin);
    RealtimeTally total;
    int cases = 0;

    for (int channels : { 2, 1 })
        for (int frames : { 32, 512 })
            for (const auto inPlace : { true, false })
                for (const auto changes : { Changes::everyCall, Changes::someCalls, Changes::bypassSwitched })
                {
                    total += checkRuns (world, channels, frames, inPlace, changes);
                    ++cases;
                }

    std::cout << "  through lilv, " << cases << " cases: " << total.summary() << "\n";

    for (int channels : { 2, 1 })
        checkHostProcessBlock (channels);
}

} // namespace olvar::validate
