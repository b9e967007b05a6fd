// olvar-render's command line: the options and their defaults.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace olvar::render
{

// The most renders one run does at once.
constexpr int maxJobs = 64;

struct Options
{
    std::optional<juce::File> plugin; // none: the first found where hosts look
    juce::Array<juce::File> inputs; // files and folders; none: render the demo
    juce::File output;              // none: the default next to the input (or in the current folder)
    juce::File outputFolder;        // none: outputs go next to their inputs
    juce::File plot;                // none: derived from the output

    bool drawPlot = true;
    bool measureLoudness = true;
    int jobs = 1;

    bool enable = true;
    double level = 0.5;
    double pitch = 0.5;

    bool matchLoudness = false;

    bool doublePrecision = false;
    int blockSize = 512;

    int demoRate = 48000;
    double demoSeconds = 6.0;

    bool hasInput() const { return ! inputs.isEmpty(); }
};

// Parses the command line (without the program name, --help and --version) against the
// current folder; availableCores is the default of --jobs. Throws a UsageError naming the
// option and the reason.
Options parseOptions (const juce::StringArray& args, const juce::File& currentFolder, int availableCores);

// The help text; the default plug-in is looked for in pluginFolders.
juce::String usageText (const juce::String& pluginFolders);

} // namespace olvar::render
