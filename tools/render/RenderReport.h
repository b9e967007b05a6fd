// olvar-render's report of one render on stdout, and the title of its response plot.
#pragma once

#include "AudioFormats.h"
#include "HostedPlugin.h"
#include "Loudness.h"
#include "Response.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace olvar::render
{

// What one render did, as its report tells it.
struct RenderFacts
{
    juce::String label;       // the input's file name, or "demo"
    double seconds;
    int channels;
    double sampleRate;
    FileDetails details;      // the input's format and depth
    std::optional<LoudnessReading> input, output; // when measured
    std::optional<double> gainDb; // the gain applied when matching loudness
    juce::File audio, plot;       // plot: juce::File() when none was drawn
};

// What was rendered and how, the gain at each band frequency, the loudness table (when measured),
// the gain applied when matching, and where the files went.
juce::String renderReport (const Host& host, const RenderFacts& facts, const MagnitudeResponse& response);

// "Olvar response: Enable On, Level 0.75 (readout +50), Pitch 0.30, 48000 Hz, single precision".
juce::String plotTitle (const Host& host, const juce::String& settingsText, double sampleRate);

} // namespace olvar::render
