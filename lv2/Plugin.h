// One instance of the LV2 edition: the shared processor behind plain LV2 ports. The host's
// control values reach the processor's own parameters (with their quantisation) at the start
// of every run; what the editor shows from the audio thread goes out on output ports.
#pragma once

#include "BypassCrossfade.h"
#include "Ports.h"
#include "PluginProcessor.h"

#include <array>
#include <memory>

namespace olvar::lv2
{

class PluginInstance
{
public:
    // channels: 1 (the mono variant) or 2. Throws when the processor cannot be made.
    PluginInstance (int channels, double sampleRate);

    void connect (std::uint32_t port, void* data);
    void activate();
    void run (std::uint32_t frames);
    void deactivate();

    OlvarAudioProcessor& getProcessor() { return *processor; }

private:
    static constexpr int maxChannels = 2;
    static constexpr int dryFrames = 1024;

    void applyControls();
    bool audioConnected() const;
    void passInputThrough (std::uint32_t offset, int frames);
    void process (std::uint32_t offset, int frames);
    void processWithCrossfade (std::uint32_t offset, int frames);
    void publishOutputs();
    void writeOutput (Port port, float value);

    const int channels;
    const double sampleRate;
    std::unique_ptr<OlvarAudioProcessor> processor;

    std::array<float*, numControlPorts> controls {};
    std::array<const float*, maxChannels> inputs {};
    std::array<float*, maxChannels> outputs {};

    bool active = true;
    bool crossfadeStartsAtRest = true;
    BypassCrossfade crossfade;
    std::array<std::array<float, dryFrames>, maxChannels> dry {};
    juce::AudioBuffer<float> view;
    juce::MidiBuffer noMidi;
};

} // namespace olvar::lv2
