// olvar-render's output names and the checks on them.
#include "OutputNames.h"

#include "Failure.h"

#include <filesystem>

namespace olvar::render
{
namespace
{
// The audio's default name: NAME-olvar.EXT next to the input.
juce::File defaultOutputFor (const juce::File& input)
{
    return input.getSiblingFile (input.getFileNameWithoutExtension() + "-olvar" + input.getFileExtension());
}

// The plot's default name: the audio's with -response.png in place of its extension, or after
// it ("song-olvar-flac-response.png") when another render of the run would take the same name.
juce::File defaultPlotFor (const juce::File& output, bool keepExtension)
{
    const auto name = keepExtension ? output.getFileNameWithoutExtension() + "-" + output.getFileExtension().substring (1)
                                    : output.getFileNameWithoutExtension();
    return output.getSiblingFile (name + "-response.png");
}

// The path as the standard library takes it: from UTF-16 on Windows, where narrow strings are
// read in the ANSI code page, which cannot name every file.
std::filesystem::path standardPath (const juce::File& file)
{
   #if JUCE_WINDOWS
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
   #else
    return std::filesystem::path (file.getFullPathName().toStdString());
   #endif
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    std::error_code error;
    return std::filesystem::equivalent (standardPath (a), standardPath (b), error);
}

// Neither over any input of this run (a later input may be an earlier output's name), nor
// where a file cannot go.
void checkWritableTarget (const juce::File& target, const juce::String& what, const juce::Array<juce::File>& inputs)
{
    for (const auto& input : inputs)
        if (sameFile (target, input))
            fail ("refusing to write the " + what + " over the input file " + input.getFullPathName());

    if (target.isDirectory())
        fail ("the " + what + " path " + target.getFullPathName() + " is a folder");

    if (! target.getParentDirectory().isDirectory())
        fail ("the folder " + target.getParentDirectory().getFullPathName() + " for the " + what + " does not exist");
}
} // namespace

std::vector<bool> plotsSharingAName (const juce::Array<juce::File>& inputs)
{
    std::vector<bool> shared ((size_t) inputs.size(), false);

    for (int i = 0; i < inputs.size(); ++i)
        for (int j = 0; j < inputs.size(); ++j)
            if (i != j && defaultOutputFor (inputs[i]) != defaultOutputFor (inputs[j])
                && defaultPlotFor (defaultOutputFor (inputs[i]), false) == defaultPlotFor (defaultOutputFor (inputs[j]), false))
                shared[(size_t) i] = true;

    return shared;
}

Targets chooseTargets (const Options& options, const juce::File& input, bool plotNamedWithFormat)
{
    auto output = options.output;

    if (output == juce::File())
        output = input != juce::File() ? defaultOutputFor (input)
                                       : juce::File::getCurrentWorkingDirectory().getChildFile ("olvar-demo.wav");

    const auto plot = options.plot != juce::File() ? options.plot : defaultPlotFor (output, plotNamedWithFormat);

    if (! plot.hasFileExtension (".png"))
        fail ("the plot is a PNG image: its path must end in .png, not " + plot.getFileName());

    if (sameFile (plot, output))
        fail ("the plot and the audio cannot both be written to " + output.getFullPathName());

    checkWritableTarget (output, "output", options.inputs);
    checkWritableTarget (plot, "plot", options.inputs);
    return { output, plot };
}

} // namespace olvar::render
