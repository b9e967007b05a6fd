// olvar-render's hosted plug-in: instances made from the bundle's description with the run's
// settings, what they report of those settings, and the impulse response at them.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace olvar::render
{

struct Settings
{
    bool enable;
    double level, pitch;
};

// The plug-in found in its bundle, and how every render of this run uses it.
struct Host
{
    juce::VST3PluginFormat& format;
    juce::PluginDescription description;
    Settings settings;
    int blockSize;
    bool doublePrecision;
};

// Runs function on the message thread, as a host makes, sets up and deletes plug-ins there,
// and gives its result (or throws what it threw). From another thread it waits for the message
// thread, which must be dispatching messages meanwhile.
void callOnMessageThread (const std::function<void()>& function);

template <typename Function>
auto onMessageThread (Function&& function)
{
    std::optional<decltype (function())> result;
    callOnMessageThread ([&] { result.emplace (function()); });

    if (! result.has_value())
        throw std::runtime_error ("the message thread stopped before it could run a call");

    return std::move (*result);
}

// Deletes an instance on the message thread, its resources released first.
struct ReleaseOnMessageThread
{
    void operator() (juce::AudioPluginInstance* instance) const;
};

using HostedInstance = std::unique_ptr<juce::AudioPluginInstance, ReleaseOnMessageThread>;

// A hosted instance with the settings applied before it is prepared, so it starts at them,
// in the host's precision; made on the message thread, to be processed on any one thread.
// Throws a Failure when the plug-in refuses any of it.
HostedInstance createPrepared (const Host& host, double sampleRate, int blockSize, int channels);

// What the plug-in itself reports, so a value it rejected or snapped shows:
// "Enable On, Level 0.75 (readout +50), Pitch 0.30". Call it on the message thread.
juce::String describeSettings (juce::AudioPluginInstance& instance);

// The whole impulse response in one block of a fresh instance: at least a second, a power of two.
std::vector<float> measureImpulseResponse (const Host& host, double sampleRate, int channels);

} // namespace olvar::render
