// The processor's three parameters as LV2 input control ports, both ways. Values from the host
// go through the parameters themselves, so they are quantised as in every format.
#pragma once

#include "Ports.h"
#include "PluginProcessor.h"

#include <optional>

namespace olvar::lv2
{

// Sets the parameter behind port from a host's value, without notifying anyone. A value that is
// not a number is ignored; a toggle is on above zero (LV2's rule); an amount is clamped to 0..1.
// Other ports are ignored. Takes no lock and allocates nothing.
void setParameterFromPort (OlvarAudioProcessor& processor, Port port, float value);

// The port of a parameter, by its index in the processor's list.
std::optional<Port> portForParameter (int parameterIndex);

// A parameter's value as its port carries it: 0 or 1 for the switch, the amount itself otherwise.
float portValueOf (OlvarAudioProcessor& processor, Port port);

} // namespace olvar::lv2
