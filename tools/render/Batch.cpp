// olvar-render's batch: the inputs in turn, their reports and errors, the summary.
#include "Batch.h"

#include "CommandLine.h"
#include "Failure.h"
#include "InputFile.h"
#include "LoudnessReport.h"
#include "OutputNames.h"
#include "ProgressLine.h"
#include "Render.h"
#include "Vst3Bundle.h"

#include <iostream>
#include <numeric>
#include <unistd.h>
#include <vector>

namespace olvar::render
{
namespace
{
// The files to render; the demo stands as juce::File().
juce::Array<juce::File> inputsOf (const Options& options)
{
    auto inputs = options.inputs;

    if (inputs.isEmpty())
        inputs.add (juce::File());

    return inputs;
}

// The length of each render's audio, which is how the progress bar shares out the run. A file
// that cannot be opened counts as nothing: it fails with its reason when its turn comes.
std::vector<double> secondsOfEach (const Options& options, const juce::Array<juce::File>& inputs)
{
    std::vector<double> seconds;

    for (const auto& input : inputs)
    {
        if (input == juce::File())
        {
            seconds.push_back (options.demoSeconds);
            continue;
        }

        try
        {
            const auto opened = openInput (input);
            seconds.push_back ((double) opened.length / opened.reader->sampleRate);
        }
        catch (const Failure&)
        {
            seconds.push_back (0.0);
        }
    }

    return seconds;
}

class Batch
{
public:
    Batch (const Options& optionsToUse, const Host& hostToUse, const juce::File& pluginBundle)
        : options (optionsToUse), host (hostToUse), plugin (pluginBundle), inputs (inputsOf (options)),
          plotNamedWithFormat (plotsSharingAName (inputs)), seconds (secondsOfEach (options, inputs)),
          totalSeconds (std::accumulate (seconds.begin(), seconds.end(), 0.0)),
          // A bar only on a terminal, and only when there is something to wait for.
          progress (totalSeconds, isatty (STDERR_FILENO) != 0 && totalSeconds > 10.0)
    {
    }

    int run()
    {
        std::vector<SummaryRow> summary;
        double secondsDone = 0.0;

        for (int i = 0; i < inputs.size(); ++i)
        {
            // A file that failed before its passes leaves its share of the bar behind it.
            progress.update (secondsDone);
            summary.push_back (renderFile (i, { progress, secondsDone, seconds[(size_t) i], options.matchLoudness ? 2 : 1 }));
            secondsDone += seconds[(size_t) i];
        }

        progress.finish();

        if (isBatch())
            std::cout << "\n" << summaryTable (summary);

        return anyFailed ? exitStatus::failed : exitStatus::done;
    }

private:
    bool isBatch() const { return inputs.size() > 1; }

    SummaryRow renderFile (int index, const ProgressShare& share)
    {
        const auto& input = inputs.getReference (index);
        SummaryRow row;
        row.file = input.getRelativePathFrom (currentFolder);

        try
        {
            const auto outcome = renderOne (host, options, input, plotNamedWithFormat[(size_t) index], share);
            progress.hide();
            print (outcome);
            return { row.file, true, outcome.input, outcome.output, outcome.gainDb };
        }
        catch (const Failure& failure)
        {
            reportFailure (input, row.file, failure.message);
        }
        catch (const std::exception& exception)
        {
            reportFailure (input, row.file, exception.what());
        }

        return row;
    }

    // The plug-in and the settings head the first report.
    void print (const Outcome& outcome)
    {
        if (! anyRendered)
            std::cout << host.description.name << " " << host.description.version << " from "
                      << plugin.getFullPathName() << "\n"
                      << "Settings: " << outcome.settingsText << "\n";
        else
            std::cout << "\n";

        std::cout << outcome.report << std::flush;
        anyRendered = true;
    }

    void reportFailure (const juce::File& input, const juce::String& file, juce::String message)
    {
        // In a batch every error names its file.
        if (isBatch() && ! message.contains (input.getFullPathName()))
            message = file + ": " + message;

        printNote (progress, message);
        anyFailed = true;
    }

    const Options& options;
    const Host& host;
    const juce::File plugin;
    const juce::Array<juce::File> inputs;
    const std::vector<bool> plotNamedWithFormat;
    const std::vector<double> seconds;
    const double totalSeconds;
    ProgressLine progress;
    const juce::File currentFolder = juce::File::getCurrentWorkingDirectory();
    bool anyRendered = false, anyFailed = false;
};
} // namespace

int renderBatch (const Options& options, const juce::File& plugin)
{
    // The plug-in, as a host finds and loads it.
    juce::VST3PluginFormat vst3;
    juce::String error;
    const auto description = describeVst3 (vst3, plugin, error);

    if (description == nullptr)
        fail (error);

    const Host host { vst3, *description, { options.enable, options.level, options.pitch },
                      options.blockSize, options.doublePrecision };
    return Batch (options, host, plugin).run();
}

} // namespace olvar::render
