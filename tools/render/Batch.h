// olvar-render's batch: every input rendered with the same settings, several at once, the
// progress bar across them all, each report or error in the inputs' order, and the summary
// after several.
#pragma once

#include "Options.h"

namespace olvar::render
{

// Loads the plug-in from its bundle, as a host does, and renders every input of the options
// (the files named, those under the folders named; the demo when there is none), options.jobs
// at a time, each in plug-in instances of its own; a file that fails does not stop the others.
// Call it on the message thread, which it keeps dispatching while the renders run. Gives the
// exit status; throws a Failure when the plug-in cannot be loaded or two renders would write
// one file.
int renderBatch (const Options& options, const juce::File& plugin);

} // namespace olvar::render
