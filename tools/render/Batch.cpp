// olvar-render's batch: the inputs on several threads, their reports and errors in order, the summary.
#include "Batch.h"

#include "BatchInputs.h"
#include "CommandLine.h"
#include "Failure.h"
#include "InputFile.h"
#include "LoudnessReport.h"
#include "OutputNames.h"
#include "ProgressLine.h"
#include "Render.h"
#include "Vst3Bundle.h"

#include <atomic>
#include <iostream>
#include <mutex>
#include <numeric>
#include <thread>
#include <unistd.h>
#include <vector>

namespace olvar::render
{
namespace
{
// The length of each render's audio, which is how the progress bar shares out the run. A file
// that cannot be opened counts as nothing: it fails with its reason when its turn comes.
std::vector<double> secondsOfEach (const Options& options, const std::vector<BatchInput>& inputs)
{
    std::vector<double> seconds;

    for (const auto& input : inputs)
    {
        if (input.file == juce::File())
        {
            seconds.push_back (options.demoSeconds);
            continue;
        }

        try
        {
            const auto opened = openInput (input.file);
            seconds.push_back ((double) opened.length / opened.reader->sampleRate);
        }
        catch (const Failure&)
        {
            seconds.push_back (0.0);
        }
    }

    return seconds;
}

// What one render left to print: its notes, then its report or its error.
struct Result
{
    juce::StringArray notes;
    juce::String report, error;
    SummaryRow row;
    juce::String settingsText;
};

class Batch
{
public:
    Batch (const Options& optionsToUse, const Host& hostToUse, const juce::File& pluginBundle, GatheredInputs gatheredInputs)
        : options (optionsToUse), host (hostToUse), plugin (pluginBundle), gathered (std::move (gatheredInputs)),
          inputs (gathered.inputs), targets (planTargets (options, inputs)), seconds (secondsOfEach (options, inputs)),
          // A bar only on a terminal, and only when there is something to wait for.
          progress (std::accumulate (seconds.begin(), seconds.end(), 0.0),
                    isatty (STDERR_FILENO) != 0 && std::accumulate (seconds.begin(), seconds.end(), 0.0) > 10.0),
          results (inputs.size()), finished (inputs.size())
    {
    }

    int run()
    {
        for (const auto& problem : gathered.unreadable)
            printNote (progress, problem);

        if (inputs.empty())
            fail ("found no WAV, AIFF or FLAC file to render in the folders given ("
                  + juce::String (gathered.skipped) + " other files skipped)");

        // Each job renders the next input not yet taken, until none is left. Plug-ins are made
        // and deleted on this thread, which serves the jobs' calls until the last job ends.
        const auto jobs = (int) std::min<size_t> ((size_t) options.jobs, inputs.size());
        std::atomic<int> running { jobs };
        std::vector<std::thread> threads;

        for (int job = 0; job < jobs; ++job)
            threads.emplace_back ([this, &running]
            {
                renderRemaining();
                --running;
            });

        serveMessageThreadCalls ([&running] { return running == 0; });

        for (auto& thread : threads)
            thread.join();

        progress.finish();

        if (inputs.size() > 1 || gathered.skipped > 0)
            std::cout << "\n" << summary();

        const auto failed = ! gathered.unreadable.isEmpty()
                            || std::any_of (results.begin(), results.end(), [] (const Result& r) { return r.error.isNotEmpty(); });
        return failed ? exitStatus::failed : exitStatus::done;
    }

private:
    void renderRemaining()
    {
        HostedPlugin instance (host);

        for (auto index = nextInput++; index < inputs.size(); index = nextInput++)
        {
            results[index] = renderFile (instance, index);
            finished[index] = true;
            printFinished();
        }
    }

    Result renderFile (HostedPlugin& instance, size_t index)
    {
        const auto& input = inputs[index].file;
        Result result;
        result.row.file = input == juce::File() ? juce::String ("demo") : input.getRelativePathFrom (currentFolder);
        ProgressShare share (progress, seconds[index], options.matchLoudness ? 2 : 1);
        const auto note = [&result] (const juce::String& text) { result.notes.add (text); };

        try
        {
            const auto outcome = renderOne (instance, options, input, targets[index], responses, share, note);
            result.report = outcome.report;
            result.settingsText = outcome.settingsText;
            result.row = { result.row.file, true, outcome.input, outcome.output, outcome.gainDb };
        }
        catch (const Failure& failure)
        {
            result.error = failure.message;
        }
        catch (const std::exception& exception)
        {
            result.error = exception.what();
        }

        share.complete();

        // In a batch every error names its file.
        if (result.error.isNotEmpty() && inputs.size() > 1 && ! result.error.contains (input.getFullPathName()))
            result.error = result.row.file + ": " + result.error;

        return result;
    }

    // The finished renders that every earlier one has been printed before, so the output is
    // the same whatever the number of jobs.
    void printFinished()
    {
        const std::scoped_lock locked (printing);

        for (; nextToPrint < inputs.size() && finished[nextToPrint]; ++nextToPrint)
            print (results[nextToPrint]);
    }

    // The plug-in and the settings head the first report.
    void print (const Result& result)
    {
        for (const auto& text : result.notes)
            printNote (progress, text);

        if (result.error.isNotEmpty())
        {
            printNote (progress, result.error);
            return;
        }

        progress.printInPlace ([&]
        {
            if (! anyPrinted)
                std::cout << host.description.name << " " << host.description.version << " from "
                          << plugin.getFullPathName() << "\n"
                          << "Settings: " << result.settingsText << "\n";
            else
                std::cout << "\n";

            std::cout << result.report << std::flush;
        });

        anyPrinted = true;
    }

    juce::String summary() const
    {
        std::vector<SummaryRow> rows;
        int rendered = 0;

        for (const auto& result : results)
        {
            rows.push_back (result.row);
            rendered += result.row.rendered ? 1 : 0;
        }

        auto text = summaryTable (rows, options.measureLoudness);
        text << juce::String (rendered) << " rendered, " << juce::String ((int) rows.size() - rendered) << " failed";

        if (gathered.skipped > 0)
            text << ", " << juce::String (gathered.skipped)
                 << " skipped (not WAV, AIFF or FLAC, hidden, or an earlier output named NAME-olvar)";

        return text + "\n";
    }

    const Options& options;
    const Host& host;
    const juce::File plugin;
    const GatheredInputs gathered;
    const std::vector<BatchInput>& inputs;
    const std::vector<Targets> targets;
    const std::vector<double> seconds;
    ProgressLine progress;
    ResponseCache responses;
    const juce::File currentFolder = juce::File::getCurrentWorkingDirectory();

    std::vector<Result> results;
    std::vector<std::atomic<bool>> finished;
    std::atomic<size_t> nextInput { 0 };
    std::mutex printing;
    size_t nextToPrint = 0;
    bool anyPrinted = false;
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
    return Batch (options, host, plugin, gatherInputs (options.inputs, options.outputFolder)).run();
}

} // namespace olvar::render
