// olvar-render's output names: where each render's audio and plot go, and the checks that keep
// them off the inputs and off each other.
#pragma once

#include "BatchInputs.h"
#include "Options.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace olvar::render
{

struct Targets
{
    juce::File output;
    juce::File plot; // juce::File() when no plot is drawn
};

// Where each render of the run writes: the options' paths, or by default NAME-olvar.EXT next to
// its input (olvar-demo.wav in the current folder for the demo), or under --output-dir the
// input's own path relative to its base; the plot beside the audio, with -response.png in place
// of its extension, or after it ("song-olvar-flac-response.png") when another render of the run
// would take the same name. Throws a Failure, before anything is written, when two renders
// would write one file, or one would write over an input or a plot over its audio.
std::vector<Targets> planTargets (const Options& options, const std::vector<BatchInput>& inputs);

// Just before a render writes: that neither of its files is a folder or an alias of its input,
// and that their folder exists (made, under --output-dir). Throws a Failure saying why not.
void prepareTargets (const Options& options, const Targets& targets, const juce::File& input);

} // namespace olvar::render
