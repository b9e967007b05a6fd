// olvar-render: renders audio through a built Olvar VST3, loaded through JUCE's VST3 hosting as a
// host loads it, and measures the plug-in's magnitude response at the same settings and the
// loudness of the audio before and after. This file reads the command line and runs the batch.

#include "AvailableCores.h"
#include "Batch.h"
#include "CommandLine.h"
#include "Failure.h"
#include "Options.h"
#include "PendingFile.h"
#include "PluginLocation.h"
#include "ProcessEnvironment.h"

#include <juce_events/juce_events.h>

using namespace olvar::render;

int main (int argc, char** argv)
{
    // Rendering should not ask the internet about updates: the plug-in's check goes to a
    // closed loopback port unless the caller chose an endpoint.
    olvar::setEnvironmentVariableIfUnset ("OLVAR_UPDATE_ENDPOINT", OLVAR_OFFLINE_UPDATE_ENDPOINT);

    const ToolCommandLine commandLine ("olvar-render", usageText (describeFolders (defaultPluginFolders())));
    const auto args = commandLineArguments (argc, argv);

    if (const auto answered = commandLine.answerHelpOrVersion (args))
        return *answered;

    Options options;

    try
    {
        options = parseOptions (args, juce::File::getCurrentWorkingDirectory(), availableCores());
    }
    catch (const UsageError& error)
    {
        return commandLine.usageError (error.message);
    }

    const auto plugin = options.plugin.has_value() ? options.plugin : findPluginIn (defaultPluginFolders());

    if (! plugin.has_value())
        return commandLine.failure (pluginNotFoundMessage (defaultPluginFolders()));

    removePendingFilesOnSignals();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        return renderBatch (options, *plugin);
    }
    catch (const Failure& failure)
    {
        return commandLine.failure (failure.message);
    }
    catch (const std::exception& exception)
    {
        return commandLine.failure (exception.what());
    }
}
