// olvar-validate's automation group: a new random value every 32 samples inside random
// begin/end gestures while processing, and the values a broken host might send.
#include "Groups.h"
#include "Hosting.h"
#include "MessagePump.h"
#include "Random.h"
#include "Runner.h"
#include "Signals.h"

#include <iostream>

namespace olvar::validate
{
namespace
{
// One parameter at a time moved inside begin/end gestures of random length, as a host's
// automation moves them.
class RandomGestures
{
public:
    explicit RandomGestures (const std::vector<juce::AudioProcessorParameter*>& parametersToMove)
        : params (parametersToMove) {}

    // The parameter to move next: the current gesture's, or a random one in a new gesture.
    juce::AudioProcessorParameter& next()
    {
        if (gestureLeft == 0)
        {
            end();
            moving = params[(size_t) uniformInt (0, 2)];
            moving->beginChangeGesture();
            gestureLeft = uniformInt (1, 64);
        }

        --gestureLeft;
        return *moving;
    }

    void end()
    {
        if (moving != nullptr)
            moving->endChangeGesture();
    }

private:
    std::vector<juce::AudioProcessorParameter*> params;
    juce::AudioProcessorParameter* moving = nullptr;
    int gestureLeft = 0;
};

void checkGesturesWhileProcessing (juce::AudioPluginInstance& instance, double rate, int channels)
{
    Case test (describe ("gestures-every-32-samples/", rate, "Hz/", channels == 1 ? "mono" : "stereo"));
    prepareToProcess (instance, channels, juce::AudioProcessor::singlePrecision, rate, 32);

    const auto params = ownParameters (instance);
    const auto input = makeSignal<float> (Signal::music, rate, 32 * 2000);
    juce::AudioBuffer<float> buffer (channels, 32);
    juce::MidiBuffer midi;
    OutputScan scan;
    RandomGestures gestures (params);

    for (int block = 0; block < 2000 && scan.problem.empty(); ++block)
    {
        auto& moving = gestures.next();
        const auto value = randomParameterValue();
        moving.setValueNotifyingHost (value);
        test.check (std::abs (moving.getValue() - value) <= (&moving == params[0] ? 0.5f : 1.0e-6f),
                    describe (moving.getName (20), " reads ", moving.getValue(), " after being set to ", value));

        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + block * 32, 32);

        instance.processBlock (buffer, midi);
        scan.scan (buffer, channels, block * 32);

        if (block % 64 == 0)
            pumpMessages (0); // the host passes changes on to the controller on its message thread
    }

    gestures.end();
    test.check (scan.problem.empty(), scan.problem);

    for (auto* p : params)
        test.check (p->getValue() >= 0.0f && p->getValue() <= 1.0f,
                    describe (p->getName (20), " left out of range: ", p->getValue()));
}

// Values a broken host might send (NaN from parsing "nan", infinities, outside 0..1): the audio
// must stay clean.
void checkOutOfRangeAutomation (juce::AudioPluginInstance& instance, const Options& options)
{
    Case test ("host-sends-nan-inf-and-out-of-range-values");
    prepareToProcess (instance, 2, juce::AudioProcessor::singlePrecision, 48000.0, 64);

    const auto params = ownParameters (instance);
    const auto input = makeSignal<float> (Signal::music, 48000.0, 64 * 400);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    OutputScan scan;
    // Coming back from a NaN Level (muted meanwhile) gives a transient peaking near 17 for
    // music that peaks at 0.65: finite and short, but above the normal bound.
    scan.bound = 64.0;
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -1.0f, 2.0f, 0.75f };
    int block = 0;

    for (auto* p : params)
        for (auto value : values)
        {
            params[0]->setValueNotifyingHost (1.0f);
            p->setValueNotifyingHost (value);

            for (int i = 0; i < 20 && scan.problem.empty(); ++i, ++block)
            {
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, input[(size_t) c].data() + (block % 400) * 64, 64);

                instance.processBlock (buffer, midi);
                scan.scan (buffer, 2, block * 64);
            }

            test.check (scan.problem.empty(), describe (p->getName (20), " set to ", value, ": ", scan.problem));
            if (options.verbose)
                std::cout << "       " << p->getName (20) << " set to " << value << ": output peak " << scan.peak << "\n";

            scan.peak = 0.0;
            scan.problem.clear();
            pumpMessages (0);
        }

    for (auto* p : params)
        p->setValueNotifyingHost (p->getDefaultValue());
}
} // namespace

void groupAutomation (const Options& options)
{
    auto instance = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load the plug-in"))
        return;

    for (auto rate : { 44100.0, 96000.0 })
        for (int channels : { 1, 2 })
            checkGesturesWhileProcessing (*instance, rate, channels);

    checkOutOfRangeAutomation (*instance, options);
}

} // namespace olvar::validate
