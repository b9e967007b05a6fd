// olvar-validate's LV2 host: an instance of the LV2 edition, loaded through lilv, behind JUCE's
// plug-in instance interface, so the groups drive it as they drive the VST3.
#pragma once

#include "Lv2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace olvar::validate
{

// An input control port as a host parameter. The host owns the port's value: the parameter
// reads and writes it, and the host hands it to the plug-in before each run. Normalised values
// span the port's range; a toggle is a two-step switch, on above 0 as LV2 reads it; an inverted
// parameter (the host's bypass over lv2:enabled) is 1 where the port is at its minimum.
class PortParameter final : public juce::AudioPluginInstance::HostedParameter
{
public:
    PortParameter (const Lv2ControlPort& port, const juce::String& name, bool inverted);

    const juce::String& getSymbol() const { return symbol; }

    // The port's own value, unclamped: a session may hold anything.
    float getPortValue() const { return portValue.load (std::memory_order_relaxed); }
    void setPortValue (float value) { portValue.store (value, std::memory_order_relaxed); }

    float getValue() const override;
    void setValue (float normalised) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumLength) const override;
    juce::String getLabel() const override { return {}; }
    int getNumSteps() const override;
    bool isDiscrete() const override { return toggled; }
    bool isBoolean() const override { return toggled; }
    float getValueForText (const juce::String& text) const override;
    juce::String getParameterID() const override { return symbol; }

private:
    float toPort (float normalised) const;
    float toNormalised (float value) const;

    const juce::String symbol, name;
    const float minimum, maximum, defaultValue;
    const bool toggled, inverted;
    std::atomic<float> portValue;
};

// The LV2 edition as an LV2 host runs it. Its parameters are the input control ports (Enable,
// Level, Pitch, named as the ports are) and its bypass parameter is the lv2:enabled port,
// inverted. An instance of an LV2 plug-in has one variant and one sample rate for its life, so
// prepareToPlay instantiates the variant of the current layout (stereo, or the mono URI for
// mono) at its rate when either changed, as hosts do, and the port values carry over. Blocks
// run in place: the buffer's channels are the plug-in's inputs and its outputs. The state is
// the input control ports' values, as a host's session keeps them (the plug-in has no state of
// its own): an XML element named stateTag whose attributes are the ports' symbols and values.
// Single precision only.
class Lv2PluginInstance final : public juce::AudioPluginInstance
{
public:
    static constexpr const char* stateTag = "LV2_PORTS";

    // The stereo variant at the rate, or null when it does not instantiate.
    static std::unique_ptr<Lv2PluginInstance> load (const Lv2World& world, double rate);

    const juce::String getName() const override { return name; }
    void fillInPluginDescription (juce::PluginDescription& description) const override;

    void prepareToPlay (double rate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock; // double precision: not supported, as JUCE's default says

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass; }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    // The LV2 UI is a separate binary that talks through the ports; this host shows none.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size) override;

private:
    Lv2PluginInstance (const Lv2World& world, std::unique_ptr<Lv2Instance> stereo, double rate);

    void instantiate (int channels, double rate);

    const Lv2World& world;
    std::unique_ptr<Lv2Instance> plugin;
    int pluginChannels = 0;
    double pluginRate = 0.0;
    bool running = false;

    const juce::String name;
    std::vector<PortParameter*> inputs; // every input control port, the bypass included
    std::vector<uint32_t> inputPorts;   // their indices in the current plug-in
    PortParameter* bypass = nullptr;
};

} // namespace olvar::validate
