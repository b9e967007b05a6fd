// olvar-validate's LV2 hosting: the bundle under test loaded through lilv, as LV2 hosts load it.
#pragma once

#include "Lv2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string>

namespace olvar::validate
{

// The plug-in's URI: the stereo edition, or its mono variant.
std::string lv2Uri (int channels);

// The bundle's plug-ins as lilv finds them. The program tests one bundle: the first call loads
// it, later calls give the same world whatever they name.
const Lv2World& lv2WorldOf (const juce::File& bundle);

// Why the bundle cannot be hosted (no bundle folder there, or one that describes neither
// variant), or nothing.
std::optional<juce::String> lv2BundleError (const juce::File& bundle);

// A new instance of the stereo variant, or null when it does not instantiate.
std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::File& bundle, double rate);

} // namespace olvar::validate
