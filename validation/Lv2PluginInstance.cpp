// olvar-validate's LV2 host: the LV2 edition behind JUCE's plug-in instance interface.
#include "Lv2PluginInstance.h"

#include "Lv2Hosting.h"

namespace olvar::validate
{

PortParameter::PortParameter (const Lv2ControlPort& port, const juce::String& nameToUse, bool invert)
    : symbol (port.symbol), name (nameToUse), minimum (port.minimum), maximum (port.maximum),
      defaultValue (port.defaultValue), toggled (port.toggled), inverted (invert), portValue (port.defaultValue)
{
}

float PortParameter::toPort (float normalised) const
{
    const auto value = inverted ? 1.0f - normalised : normalised;

    if (toggled)
        return value >= 0.5f ? maximum : minimum;

    return minimum + value * (maximum - minimum);
}

float PortParameter::toNormalised (float value) const
{
    const auto normalised = toggled ? (value > 0.0f ? 1.0f : 0.0f) : (value - minimum) / (maximum - minimum);
    return inverted ? 1.0f - normalised : normalised;
}

float PortParameter::getValue() const { return toNormalised (getPortValue()); }

// An amount outside 0..1 (or not a number at all) reaches the port as it comes, as a careless
// host would pass it on: what the plug-in makes of it is under test. A switch takes the side the
// value is on, as a host's toggle does.
void PortParameter::setValue (float normalised) { setPortValue (toPort (normalised)); }

float PortParameter::getDefaultValue() const { return toNormalised (defaultValue); }
juce::String PortParameter::getName (int maximumLength) const { return name.substring (0, maximumLength); }

int PortParameter::getNumSteps() const
{
    return toggled ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps();
}

// LV2 ports carry numbers only: the text is JUCE's default, the normalised value.
float PortParameter::getValueForText (const juce::String& text) const
{
    return text.getFloatValue();
}

std::unique_ptr<Lv2PluginInstance> Lv2PluginInstance::load (const Lv2World& world, double rate)
{
    auto stereo = std::make_unique<Lv2Instance> (world, world.plugin (lv2Uri (2)), rate);

    if (! stereo->isValid())
        return nullptr;

    return std::unique_ptr<Lv2PluginInstance> (new Lv2PluginInstance (world, std::move (stereo), rate));
}

Lv2PluginInstance::Lv2PluginInstance (const Lv2World& worldToUse, std::unique_ptr<Lv2Instance> stereo, double rate)
    : juce::AudioPluginInstance (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      world (worldToUse), plugin (std::move (stereo)), pluginChannels (2), pluginRate (rate), name (plugin->getName())
{
    for (const auto& port : plugin->getControlPorts())
    {
        if (! port.isInput)
            continue;

        auto parameter = std::make_unique<PortParameter> (port, port.enablesPlugin ? "Bypass" : juce::String (port.name),
                                                          port.enablesPlugin);
        inputs.push_back (parameter.get());
        inputPorts.push_back (port.index);

        if (port.enablesPlugin)
            bypass = parameter.get();

        addHostedParameter (std::move (parameter));
    }
}

void Lv2PluginInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = name;
    description.descriptiveName = name;
    description.pluginFormatName = "LV2";
    description.fileOrIdentifier = lv2Uri (2);
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
}

// The new instance is made before the old one goes, so lilv keeps the module loaded between them.
void Lv2PluginInstance::instantiate (int channels, double rate)
{
    plugin = std::make_unique<Lv2Instance> (world, world.plugin (lv2Uri (channels)), rate);
    pluginChannels = channels;
    pluginRate = rate;

    if (! plugin->isValid())
        return;

    for (size_t i = 0; i < inputs.size(); ++i)
        inputPorts[i] = plugin->port (inputs[i]->getSymbol().toStdString());
}

// LV2 runs take any length (this host offers the plug-in no block-length feature), so the block
// size is not passed on.
void Lv2PluginInstance::prepareToPlay (double rate, int)
{
    releaseResources();
    const auto channels = getTotalNumOutputChannels();

    if (channels != pluginChannels || rate != pluginRate)
        instantiate (channels, rate);

    if (plugin->isValid())
    {
        plugin->activate();
        running = true;
    }
}

void Lv2PluginInstance::releaseResources()
{
    if (running)
        plugin->deactivate();

    running = false;
}

// A plug-in that is not running (not prepared, or refused at this rate) gives silence, as hosts
// give for a plug-in they could not start.
void Lv2PluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! running || buffer.getNumChannels() < pluginChannels)
    {
        buffer.clear();
        return;
    }

    for (size_t i = 0; i < inputs.size(); ++i)
        plugin->setControl (inputPorts[i], inputs[i]->getPortValue());

    plugin->run (buffer.getArrayOfReadPointers(), buffer.getArrayOfWritePointers(), (uint32_t) buffer.getNumSamples());
}

// The plug-in's two variants: stereo, and mono under its own URI.
bool Lv2PluginInstance::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();
    return (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo())
        && layout.getMainInputChannelSet() == output;
}

void Lv2PluginInstance::getStateInformation (juce::MemoryBlock& destination)
{
    juce::XmlElement ports (stateTag);

    // Ten significant digits give every float back as it was, NaN and infinities included.
    for (const auto* input : inputs)
        ports.setAttribute (input->getSymbol(), juce::String (input->getPortValue(), 9, true));

    copyXmlToBinary (ports, destination);
}

// What the session says reaches the ports as it is; ports it does not name keep their values.
void Lv2PluginInstance::setStateInformation (const void* data, int size)
{
    const auto ports = getXmlFromBinary (data, size);

    if (ports == nullptr || ! ports->hasTagName (stateTag))
        return;

    for (auto* input : inputs)
        if (ports->hasAttribute (input->getSymbol()))
            input->setPortValue ((float) ports->getDoubleAttribute (input->getSymbol()));
}

} // namespace olvar::validate
