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
// and gives its result (or throws what it threw). From another thread it waits until the message
// thread, serving calls in serveMessageThreadCalls, has run it.
void callOnMessageThread (const std::function<void()>& function);

// On the message thread: runs the calls other threads make through callOnMessageThread, in turn,
// until finished() is true. A queue of its own rather than JUCE's message loop, which under Wine
// never ran the calls posted to it from render threads.
void serveMessageThreadCalls (const std::function<bool()>& finished);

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

// The plug-in instance one thread renders with, made with the settings applied before it is
// first prepared, in the host's precision. Each use prepares it afresh, as a host does when
// playback starts again: released, then prepared, which resets the plug-in's engine, so every
// use gives what a new instance would. One instance serves every render of a thread because
// making and deleting one costs more than a short render (deleting waits for its update check).
// Made, prepared and deleted on the message thread; processed on the thread that uses it.
class HostedPlugin
{
public:
    explicit HostedPlugin (const Host& hostToUse) : host (hostToUse) {}

    // The instance, prepared afresh for blocks of up to blockSize samples of channels (1 or 2)
    // at sampleRate. Throws a Failure when the plug-in refuses any of it.
    juce::AudioPluginInstance& prepare (double sampleRate, int blockSize, int channels);

    // What the plug-in itself reports, so a value it rejected or snapped shows:
    // "Enable On, Level 0.75 (readout +50), Pitch 0.30".
    juce::String describeSettings();

    const Host& getHost() const { return host; }

private:
    const Host& host;
    HostedInstance instance;
    int channels = 0;
};

// The whole impulse response in one block of the instance prepared afresh: at least a second,
// a power of two.
std::vector<float> measureImpulseResponse (HostedPlugin& plugin, double sampleRate, int channels);

} // namespace olvar::render
