// olvar-render's one render, start to finish: an input (or the demo) rendered through the
// plug-in to its audio file and response plot, with the report of what was done.
#pragma once

#include "HostedPlugin.h"
#include "Loudness.h"
#include "Options.h"
#include "OutputNames.h"
#include "ProgressLine.h"

#include "Response.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace olvar::render
{

struct Outcome
{
    juce::String settingsText, report;
    LoudnessReading input, output;
    double gainDb = 0.0;
};

// The response and its plot (PNG bytes, or none), measured and drawn once for each sample rate
// and channel count of a run: the settings are the run's, so every render alike shares them.
// Renders on several threads share one.
class ResponseCache
{
public:
    struct Entry
    {
        MagnitudeResponse response;
        juce::MemoryBlock plot;
    };

    // The entry for sampleRate and channels, made by make when there is none yet.
    std::shared_ptr<const Entry> get (double sampleRate, int channels, const std::function<Entry()>& make);

private:
    std::mutex lock;
    std::map<std::pair<double, int>, std::shared_ptr<const Entry>> entries;
};

// Where a render's notes and warnings go, each a line of text.
using NoteFunction = std::function<void (const juce::String&)>;

// Renders input (juce::File() for the demo) through plugin with the run's options into targets: the audio,
// matched in loudness when asked, then the response plot when there is one; each file takes its
// name only when both are complete. Throws a Failure saying why when the render cannot be done.
Outcome renderOne (HostedPlugin& plugin, const Options& options, const juce::File& input, const Targets& targets,
                   ResponseCache& responses, ProgressShare& progress, const NoteFunction& note);

} // namespace olvar::render
