// olvar-render's one render, start to finish: an input (or the demo) rendered through the
// plug-in to its audio file and response plot, with the report of what was done.
#pragma once

#include "HostedPlugin.h"
#include "Loudness.h"
#include "Options.h"
#include "ProgressLine.h"

namespace olvar::render
{

struct Outcome
{
    juce::String settingsText, report;
    LoudnessReading input, output;
    double gainDb = 0.0;
};

// Renders input (juce::File() for the demo) with the run's options: the audio, matched in
// loudness when asked, then the response plot; both files take their names only when both are
// complete. Throws a Failure saying why when the render cannot be done.
Outcome renderOne (const Host& host, const Options& options, const juce::File& input, bool plotNamedWithFormat,
                   const ProgressShare& progress);

} // namespace olvar::render
