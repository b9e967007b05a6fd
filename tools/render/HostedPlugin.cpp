// olvar-render's hosted plug-in: instances, their settings and the impulse response.
#include "HostedPlugin.h"

#include "Failure.h"
#include "Response.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace olvar::render
{
namespace
{
// Creates and prepares the plug-in for a render and measures its response to a unit impulse.
// Creation, set-up and release go through callOnMessageThread, while audio processing stays on the
// calling thread. A call from another thread waits in a queue until serveMessageThreadCalls,
// running on the message thread, executes it and hands back any exception; without that loop the
// caller would wait for ever. HostedPlugin::prepare must succeed before describeSettings, which
// uses the instance it makes.
juce::AudioProcessorParameter& findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return *parameter;

    fail ("the plug-in has no parameter named \"" + name + "\"");
}

void setLayout (juce::AudioPluginInstance& instance, const juce::String& name, int channels)
{
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);

    if (! instance.setBusesLayout (buses))
        fail (name + " does not accept a " + layout.getDescription().toLowerCase() + " layout");
}

void setDoublePrecision (juce::AudioPluginInstance& instance, const juce::String& name)
{
    if (! instance.supportsDoublePrecisionProcessing())
        fail (name + " does not support double-precision processing");

    instance.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
}

// "+50", "-12.5", "0".
juce::String signedNumber (double value)
{
    // Rounding comes first so that digits and sign agree: 49.96 becomes 50 and gives "+50", while
    // -0.04 rounds to zero and gives "0".
    const auto rounded = std::round (value * 10.0) / 10.0;
    const auto text = std::abs (rounded - std::round (rounded)) < 1.0e-9 ? juce::String ((int) std::lround (rounded))
                                                                          : juce::String (rounded, 1);
    return rounded > 0.0 ? "+" + text : text;
}

// The block is as long as the whole response, so a single processBlock call yields all of it. The
// impulse goes into each channel, but only channel 0 is returned. The plug-in stays prepared for
// this block size, so prepare it again before rendering with another.
template <typename Sample>
std::vector<float> impulseResponse (HostedPlugin& plugin, double sampleRate, int channels)
{
    const auto size = impulseResponseLength (sampleRate);
    auto& instance = plugin.prepare (sampleRate, size, channels);
    juce::AudioBuffer<Sample> buffer (channels, size);
    buffer.clear();

    for (int channel = 0; channel < channels; ++channel)
        buffer.setSample (channel, 0, (Sample) 1);

    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);

    std::vector<float> response ((size_t) size);
    for (int i = 0; i < size; ++i)
        response[(size_t) i] = (float) buffer.getSample (0, i);

    return response;
}
} // namespace

namespace
{
// Lives on the stack of the waiting caller, which cannot return before done is set, so the queued
// pointer and the function reference stay valid until then. done is read and written under
// callsLock.
struct PendingCall
{
    const std::function<void()>& function;
    std::exception_ptr thrown;
    bool done = false;
};

std::mutex callsLock;
// Shared by the serving thread and the waiting callers, hence notify_all: a single wake-up could
// reach the wrong one.
std::condition_variable callsChanged;
std::deque<PendingCall*> pendingCalls;
} // namespace

void callOnMessageThread (const std::function<void()>& function)
{
    // Queued from the message thread itself, the call would wait for a loop that cannot run
    // meanwhile.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        function();
        return;
    }

    PendingCall call { function, nullptr };
    std::unique_lock locked (callsLock);
    pendingCalls.push_back (&call);
    callsChanged.notify_all();
    callsChanged.wait (locked, [&call] { return call.done; });

    if (call.thrown != nullptr)
        std::rethrow_exception (call.thrown);
}

void serveMessageThreadCalls (const std::function<bool()>& finished)
{
    std::unique_lock locked (callsLock);

    for (;;)
    {
        if (pendingCalls.empty())
        {
            // finished runs with callsLock held, so it must not wait for a thread that may still
            // queue a call.
            if (finished())
                return;

            // The render threads do not say when they end: look again now and then.
            callsChanged.wait_for (locked, std::chrono::milliseconds (10));
            continue;
        }

        auto* call = pendingCalls.front();
        pendingCalls.pop_front();
        locked.unlock();

        try
        {
            call->function();
        }
        catch (...)
        {
            call->thrown = std::current_exception();
        }

        locked.lock();
        // Once the lock is released after this, the caller may return and destroy the call, so it
        // must not be touched again.
        call->done = true;
        callsChanged.notify_all();
    }
}

void ReleaseOnMessageThread::operator() (juce::AudioPluginInstance* instance) const
{
    callOnMessageThread ([instance]
    {
        instance->releaseResources();
        delete instance;
    });
}

juce::AudioPluginInstance& HostedPlugin::prepare (double sampleRate, int blockSize, int channelsToUse)
{
    callOnMessageThread ([&]
    {
        const auto& name = host.description.name;

        // Kept only once set up whole, so a later render never takes one the plug-in half refused.
        if (instance == nullptr)
        {
            juce::String error;
            HostedInstance made (host.format.createInstanceFromDescription (host.description, sampleRate, blockSize, error).release());

            if (made == nullptr)
                fail ("cannot create " + name + ": " + (error.isEmpty() ? juce::String ("unknown error") : error));

            if (host.doublePrecision)
                setDoublePrecision (*made, name);

            findParameter (*made, "Enable").setValueNotifyingHost (host.settings.enable ? 1.0f : 0.0f);
            findParameter (*made, "Level").setValueNotifyingHost ((float) host.settings.level);
            findParameter (*made, "Pitch").setValueNotifyingHost ((float) host.settings.pitch);
            made->setNonRealtime (true);
            instance = std::move (made);
            // No layout is set yet; 0 differs from a channel count of 1 or 2, so the comparison
            // below sets one.
            channels = 0;
        }

        instance->releaseResources();

        if (channelsToUse != channels)
        {
            setLayout (*instance, name, channelsToUse);
            // Recorded only after setLayout succeeds; if that throws, the next prepare tries the
            // layout again.
            channels = channelsToUse;
        }

        instance->prepareToPlay (sampleRate, blockSize);
    });

    return *instance;
}

juce::String HostedPlugin::describeSettings()
{
    return onMessageThread ([this]
    {
        // The readout maps 0 to 1 onto -100 to 100: a value of 0.75 gives 200 * 0.75 - 100 = 50,
        // shown as "+50".
        auto& level = findParameter (*instance, "Level");
        return "Enable " + findParameter (*instance, "Enable").getCurrentValueAsText()
               + ", Level " + level.getCurrentValueAsText()
               + " (readout " + signedNumber (200.0 * level.getValue() - 100.0) + ")"
               + ", Pitch " + findParameter (*instance, "Pitch").getCurrentValueAsText();
    });
}

std::vector<float> measureImpulseResponse (HostedPlugin& plugin, double sampleRate, int channels)
{
    // The buffer's sample type must match the precision that prepare sets on the instance.
    return plugin.getHost().doublePrecision ? impulseResponse<double> (plugin, sampleRate, channels)
                                            : impulseResponse<float> (plugin, sampleRate, channels);
}

} // namespace olvar::render
