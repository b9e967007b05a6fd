// olvar-render's inputs: the files named on its command line, and the audio files under the
// folders named there.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace olvar::render
{

struct BatchInput
{
    juce::File file; // juce::File() for the demo
    juce::File base; // the folder it was found under, or the named file's own folder
};

struct GatheredInputs
{
    std::vector<BatchInput> inputs;
    int skipped = 0;                  // files under the folders that are not rendered
    juce::StringArray unreadable;     // the folders that could not be listed, with the reason
};

// The named files as they are (a file of another format fails when its turn comes), and for each
// named folder the WAV, AIFF and FLAC files under it, in the order of their paths. Skipped, and
// counted: other files, hidden files and folders (their names start with a dot), and files named
// as olvar-render names its outputs (NAME-olvar.EXT), so that a second run over a folder does not
// render the first run's results. outputFolder, where the results go, is not entered; nor is a
// folder a second time, however symbolic links lead back to it. No arguments: the demo alone.
GatheredInputs gatherInputs (const juce::Array<juce::File>& arguments, const juce::File& outputFolder);

} // namespace olvar::render
