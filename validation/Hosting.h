// olvar-validate's hosting: the bundle under test loaded as a host loads it, its parameters
// found by name, and an instance made ready to process.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

namespace olvar::validate
{

// A folder named NAME.lv2 is an LV2 bundle, hosted through lilv; anything else is taken for a
// VST3 bundle, hosted through JUCE.
bool isLv2Bundle (const juce::File& bundle);

// Why the bundle cannot be hosted (none there, or no Olvar in it), or nothing.
std::optional<juce::String> bundleError (const juce::File& bundle);

// Names the bundle loadPlugin loads; main names it once, before any case runs.
void setBundleUnderTest (const juce::File& bundle);

// A new instance of the bundle under test, or null when it does not load. The bundle is
// scanned once, as hosts do: describing a VST3 makes (and destroys) an instance of its own.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate = 48000.0, int block = 512);

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

// The plug-in's own three (Enable, Level, Pitch), without the wrapper's bypass.
std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioProcessor& processor);

// Mono (1) or stereo (2) in and out; false when the processor refuses it.
bool setLayout (juce::AudioProcessor& processor, int channels);

// Released, laid out, at the precision and prepared: as a host restarts processing.
void prepareToProcess (juce::AudioProcessor& processor, int channels, juce::AudioProcessor::ProcessingPrecision precision,
                       double rate, int blockSize);

} // namespace olvar::validate
