// olvar-render's batch: every input rendered in turn with the same settings, the progress bar
// across them all, each report or error, and the summary after several.
#pragma once

#include "Options.h"

namespace olvar::render
{

// Loads the plug-in from its bundle, as a host does, and renders every input of the options
// (the demo when there is none) one after another; a file that fails does not stop the others.
// Gives the exit status; throws a Failure when the plug-in cannot be loaded.
int renderBatch (const Options& options, const juce::File& plugin);

} // namespace olvar::render
