// olvar-render's output names: where a render's audio and plot go by default, and the checks
// that keep them off the inputs and off each other.
#pragma once

#include "Options.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace olvar::render
{

// Inputs of one name in one folder but of different formats (song.flac, song.aiff) have outputs
// apart, and would share a plot: true for each input whose plot is named with its format.
std::vector<bool> plotsSharingAName (const juce::Array<juce::File>& inputs);

struct Targets
{
    juce::File output, plot;
};

// Where the render of input (juce::File() for the demo) writes: the options' paths, or the
// default names. Throws a Failure when a path is no place to write.
Targets chooseTargets (const Options& options, const juce::File& input, bool plotNamedWithFormat);

} // namespace olvar::render
