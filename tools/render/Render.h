// olvar-render's one render, start to finish: an input (or the demo) rendered through the
// plug-in to its audio file and response plot, with the report of what was done.
#pragma once

#include "HostedPlugin.h"
#include "Loudness.h"
#include "Options.h"
#include "OutputNames.h"
#include "ProgressLine.h"

#include <functional>

namespace olvar::render
{

struct Outcome
{
    juce::String settingsText, report;
    LoudnessReading input, output;
    double gainDb = 0.0;
};

// Where a render's notes and warnings go, each a line of text.
using NoteFunction = std::function<void (const juce::String&)>;

// Renders input (juce::File() for the demo) with the run's options into targets: the audio,
// matched in loudness when asked, then the response plot when there is one; each file takes its
// name only when both are complete. Throws a Failure saying why when the render cannot be done.
Outcome renderOne (const Host& host, const Options& options, const juce::File& input, const Targets& targets,
                   ProgressShare& progress, const NoteFunction& note);

} // namespace olvar::render
