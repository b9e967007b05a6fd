#include "ParameterPorts.h"

#include <algorithm>
#include <cmath>

namespace olvar::lv2
{
namespace
{
juce::AudioParameterFloat* amountFor (OlvarAudioProcessor& processor, Port port)
{
    return port == mainPort ? processor.mainParam : port == pitchPort ? processor.pitchParam : nullptr;
}

// The parameters' value setter, which the parameter classes keep private: it sets the value
// and its listeners hear nothing.
void setSilently (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.setValue (normalisedValue);
}
} // namespace

void setParameterFromPort (OlvarAudioProcessor& processor, Port port, float value)
{
    if (! std::isfinite (value))
        return;

    if (port == enablePort)
        setSilently (*processor.enableParam, value > 0.0f ? 1.0f : 0.0f);
    else if (auto* amount = amountFor (processor, port))
        setSilently (*amount, amount->convertTo0to1 (std::clamp (value, 0.0f, 1.0f)));
}

// The processor adds its parameters in the ports' order.
std::optional<Port> portForParameter (int parameterIndex)
{
    if (parameterIndex < 0 || parameterIndex > (int) pitchPort)
        return std::nullopt;

    return (Port) parameterIndex;
}

float portValueOf (OlvarAudioProcessor& processor, Port port)
{
    if (port == enablePort)
        return processor.enableParam->get() ? 1.0f : 0.0f;

    if (auto* amount = amountFor (processor, port))
        return amount->get();

    return 0.0f;
}

} // namespace olvar::lv2
