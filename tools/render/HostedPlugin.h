// olvar-render's hosted plug-in: instances made from the bundle's description with the run's
// settings, what they report of those settings, and the impulse response at them.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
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

// A hosted instance with the settings applied before it is prepared, so it starts at them,
// in the host's precision. Throws a Failure when the plug-in refuses any of it.
std::unique_ptr<juce::AudioPluginInstance> createPrepared (const Host& host, double sampleRate, int blockSize, int channels);

// What the plug-in itself reports, so a value it rejected or snapped shows:
// "Enable On, Level 0.75 (readout +50), Pitch 0.30".
juce::String describeSettings (juce::AudioPluginInstance& instance);

// The whole impulse response in one block of a fresh instance: at least a second, a power of two.
std::vector<float> measureImpulseResponse (const Host& host, double sampleRate, int channels);

} // namespace olvar::render
