// olvar-render's output names and the checks on them.
#include "OutputNames.h"

#include "Failure.h"
#include "StandardPath.h"

#include <filesystem>
#include <map>

namespace olvar::render
{
namespace
{
// Called when no output path was given. The three cases go from most to least special: the demo, a
// file under an output folder, a file beside its input.
juce::File defaultOutputFor (const Options& options, const BatchInput& input)
{
    const auto& file = input.file;

    // An empty File stands for the demo, which has no name or folder to derive from, so this must
    // come before the cases that use them.
    if (file == juce::File())
        return (options.outputFolder != juce::File() ? options.outputFolder : juce::File::getCurrentWorkingDirectory())
            .getChildFile ("olvar-demo.wav");

    // The path below the base is kept, so base/a/x.wav and base/b/x.wav stay apart as a/x.wav and
    // b/x.wav. No suffix is added: an output folder equal to the base yields the input's own name,
    // which checkApart refuses.
    if (options.outputFolder != juce::File())
        return options.outputFolder.getChildFile (file.getRelativePathFrom (input.base));

    return file.getSiblingFile (file.getFileNameWithoutExtension() + "-olvar" + file.getFileExtension());
}

// With keepExtension, song-olvar.flac gives song-olvar-flac-response.png, otherwise
// song-olvar-response.png. planTargets chooses per render from plotsSharingAName.
juce::File defaultPlotFor (const juce::File& output, bool keepExtension)
{
    // getFileExtension includes the dot, which substring (1) drops.
    const auto name = keepExtension ? output.getFileNameWithoutExtension() + "-" + output.getFileExtension().substring (1)
                                    : output.getFileNameWithoutExtension();
    return output.getSiblingFile (name + "-response.png");
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    // Equal paths must be settled here, because equivalent reports an error, not a match, for
    // files that do not exist yet.
    if (a == b)
        return true;

    std::error_code error;
    // Asks the file system, so links to one file match under different names. With the error
    // argument it does not throw; a failed lookup counts as different.
    return std::filesystem::equivalent (standardPath (a), standardPath (b), error);
}

// A file's path with links resolved as far as they exist, as the file system compares names.
juce::String comparableName (const juce::File& file)
{
    std::error_code error;
    // The weak form accepts a path whose last parts do not exist yet, as with outputs still to be
    // written. On an error the full path serves as it stands.
    auto path = std::filesystem::weakly_canonical (standardPath (file), error);
    const auto name = error ? file.getFullPathName() : juceFile (path).getFullPathName();
    // Where case does not count, Song.wav and song.wav must become one map key.
    return juce::File::areFileNamesCaseSensitive() ? name : name.toLowerCase();
}

// Plots of renders whose outputs differ but would share a plot name take the format in theirs.
std::vector<bool> plotsSharingAName (const std::vector<juce::File>& outputs)
{
    std::map<juce::String, std::vector<size_t>> byPlot;

    for (size_t i = 0; i < outputs.size(); ++i)
        byPlot[comparableName (defaultPlotFor (outputs[i], false))].push_back (i);

    std::vector<bool> shared (outputs.size(), false);

    // song-olvar.wav and song-olvar.flac meet under song-olvar-response.png and are both marked.
    // Renders with the same output are not marked by each other: a longer plot name would not
    // separate them, and checkApart refuses them anyway.
    for (const auto& [plot, renders] : byPlot)
        for (const auto i : renders)
            for (const auto j : renders)
                if (comparableName (outputs[i]) != comparableName (outputs[j]))
                    shared[i] = true;

    return shared;
}

juce::String describeInput (const BatchInput& input)
{
    return input.file == juce::File() ? juce::String ("the demo") : input.file.getFullPathName();
}

// No two renders write one file, and none writes over an input (a later input may be an earlier
// output's name).
void checkApart (const std::vector<Targets>& targets, const std::vector<BatchInput>& inputs)
{
    std::map<juce::String, size_t> inputNames, written;

    // All inputs are collected before the first claim, so an output is also checked against inputs
    // rendered later. The demo reads no file and has no entry.
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].file != juce::File())
            inputNames.emplace (comparableName (inputs[i].file), i);

    const auto claim = [&] (const juce::File& file, const juce::String& what, size_t render)
    {
        const auto name = comparableName (file);

        if (const auto input = inputNames.find (name); input != inputNames.end())
            fail ("refusing to write the " + what + " over the input file " + inputs[input->second].file.getFullPathName()
                  + (input->second == render ? juce::String() : " (it is the " + what + " of " + describeInput (inputs[render]) + ")"));

        // emplace looks up and claims in one step: a taken name leaves the map unchanged and
        // yields the render that claimed it first.
        if (const auto [other, isNew] = written.emplace (name, render); ! isNew)
        {
            if (other->second == render)
                fail ("the plot and the audio cannot both be written to " + file.getFullPathName());

            fail (describeInput (inputs[other->second]) + " and " + describeInput (inputs[render]) + " would both be written to "
                  + file.getFullPathName() + "; nothing was rendered");
        }
    };

    for (size_t i = 0; i < targets.size(); ++i)
    {
        claim (targets[i].output, "output", i);

        // Absent plots must be skipped, or the second render without one would clash with the
        // first over the empty File.
        if (targets[i].plot != juce::File())
            claim (targets[i].plot, "plot", i);
    }
}

// Makes folder and the folders above it. JUCE's createDirectory fails when another render makes
// one of them between its check and its mkdir: here a folder that exists afterwards is made.
juce::Result makeFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();

    // A root is its own parent, which ends the recursion. For a/b/c with only a present, b is made
    // before c.
    if (const auto parent = folder.getParentDirectory(); parent != folder)
        if (const auto madeParent = makeFolder (parent); madeParent.failed())
            return madeParent;

    const auto made = folder.createDirectory();
    return made.failed() && folder.isDirectory() ? juce::Result::ok() : made;
}

// Run for the output and then the plot. The refusals come before makeFolder, so a refused target
// leaves no new folder behind.
void checkWritableTarget (const Options& options, const juce::File& target, const juce::String& what, const juce::File& input)
{
    if (input != juce::File() && sameFile (target, input))
        fail ("refusing to write the " + what + " over the input file " + input.getFullPathName());

    if (target.isDirectory())
        fail ("the " + what + " path " + target.getFullPathName() + " is a folder");

    const auto folder = target.getParentDirectory();

    // Only folders under the output folder are made; for other targets a missing folder is an
    // error, reported below.
    if (options.outputFolder != juce::File())
        if (const auto made = makeFolder (folder); made.failed())
            fail ("cannot make the folder " + folder.getFullPathName() + " for the " + what + ": " + made.getErrorMessage());

    if (! folder.isDirectory())
        fail ("the folder " + folder.getFullPathName() + " for the " + what + " does not exist");
}
} // namespace

// Works in three steps: all outputs, then the plots, whose names depend on the other outputs, then
// checkApart over the full list. Result i belongs to input i.
std::vector<Targets> planTargets (const Options& options, const std::vector<BatchInput>& inputs)
{
    std::vector<juce::File> outputs;

    // An explicit output goes to every input, so with two or more inputs checkApart fails.
    for (const auto& input : inputs)
        outputs.push_back (options.output != juce::File() ? options.output : defaultOutputFor (options, input));

    const auto namedWithFormat = plotsSharingAName (outputs);
    std::vector<Targets> targets;

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        // Switching the plot off wins over an explicit plot path; the empty File then tells later
        // steps to skip it.
        auto plot = ! options.drawPlot ? juce::File()
                    : options.plot != juce::File() ? options.plot
                                                   : defaultPlotFor (outputs[i], namedWithFormat[i]);

        if (plot != juce::File() && ! plot.hasFileExtension (".png"))
            fail ("the plot is a PNG image: its path must end in .png, not " + plot.getFileName());

        targets.push_back ({ outputs[i], plot });
    }

    checkApart (targets, inputs);
    return targets;
}

void prepareTargets (const Options& options, const Targets& targets, const juce::File& input)
{
    checkWritableTarget (options, targets.output, "output", input);

    if (targets.plot != juce::File())
    {
        // planTargets compared names; this also catches two names that are links to one existing
        // file.
        if (sameFile (targets.plot, targets.output))
            fail ("the plot and the audio cannot both be written to " + targets.output.getFullPathName());

        checkWritableTarget (options, targets.plot, "plot", input);
    }
}

} // namespace olvar::render
