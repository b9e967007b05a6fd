// Loads an Olvar VST3 bundle through JUCE's VST3 hosting, as a host would, and prints
// what the host sees: identity, buses and parameters.

#include <juce_audio_processors/juce_audio_processors.h>

#include "CommandLine.h"
#include "PluginLocation.h"
#include "ProcessEnvironment.h"
#include "Vst3Bundle.h"

#include <iostream>

namespace
{
juce::String usageText()
{
    return "usage: olvar-info [--plugin PATH | PATH]\n"
           "\n"
           "Loads the Olvar VST3 bundle as a VST3 host does and prints its identity, buses\n"
           "and parameters. Without a path it loads Olvar.vst3 from the first of these\n"
           "folders that holds one:\n"
           + describeFolders (defaultPluginFolders()) + "\n"
           "\n"
           "Options:\n"
           "  --plugin PATH   the VST3 bundle to load (the path may also be given alone)\n"
           "  -h, --help      show this text\n"
           "  --version       show the version\n"
           "Exit status: 0 when done, 1 when the plug-in cannot be found or loaded, 2 for a\n"
           "usage error.\n"
           "\n"
           "See docs/development.md (The command-line tools) in the source for more.\n";
}

// Accepts the bundle either after --plugin or as a bare path, and returns nothing when neither is
// given, which sends main to the default folders.
std::optional<juce::File> readPluginArgument (const juce::StringArray& args)
{
    std::optional<juce::File> plugin;
    ArgumentReader reader (args);

    while (reader.next())
    {
        juce::String path;

        if (reader.isOption() && reader.getOption() == "--plugin")
            path = reader.path();
        else if (reader.isOption())
            reader.unknownOption();
        else
            path = reader.getOperand();

        // Checked after both forms have been read into the same variable, so a mix such as
        // "--plugin A B" is refused just like two bare paths.
        if (plugin.has_value())
            ArgumentReader::fail ("give one plug-in bundle, not two");

        // A relative path starts from the current folder; an absolute one replaces it.
        plugin = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    return plugin;
}
} // namespace

int main (int argc, char** argv)
{
    const ToolCommandLine commandLine ("olvar-info", usageText());
    const auto args = commandLineArguments (argc, argv);

    if (const auto answered = commandLine.answerHelpOrVersion (args))
        return *answered;

    std::optional<juce::File> given;

    try
    {
        given = readPluginArgument (args);
    }
    catch (const UsageError& error)
    {
        return commandLine.usageError (error.message);
    }

    // Only the default search tests for existence here. A path from the user goes on as it is, and
    // describeVst3 gives the reason if no bundle is there.
    const auto bundle = given.has_value() ? given : findPluginIn (defaultPluginFolders());

    if (! bundle.has_value())
        return commandLine.failure (pluginNotFoundMessage (defaultPluginFolders()));

    // Inspecting the plug-in should not ask the internet about updates: its check goes
    // to a closed loopback port unless the caller chose an endpoint.
    olvar::setEnvironmentVariableIfUnset ("OLVAR_UPDATE_ENDPOINT", OLVAR_OFFLINE_UPDATE_ENDPOINT);

    // Declared before the format and the instance so that it is destroyed after them: JUCE's
    // message manager has to be there for as long as hosted plug-in code is.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::VST3PluginFormat format;
    // Shared by both loading steps: describeVst3 fills it when the bundle is missing or does not
    // load, and the format fills it when no instance can be made.
    juce::String error;
    const auto description = describeVst3 (format, *bundle, error);

    if (description == nullptr)
        return commandLine.failure (error);

    // No audio is processed here, so 48 kHz and blocks of 512 are merely the values that creating
    // an instance asks for.
    const auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, error);

    if (instance == nullptr)
        return commandLine.failure ("cannot create " + description->name + ": " + error);

    // Printing starts once both steps have succeeded, so a failed load leaves no partial listing.
    // Most lines come from the description, but precision can only be asked of the live instance.
    // The path shown is the bundle's own, even where vst3HostingPath loads the module inside it.
    std::cout << "Plug-in:      " << description->name << " (" << description->pluginFormatName << ")\n"
              << "Vendor:       " << description->manufacturerName << "\n"
              << "Version:      " << description->version << "\n"
              << "Category:     " << description->category << "\n"
              << "Identifier:   " << description->createIdentifierString() << "\n"
              << "Bundle:       " << bundle->getFullPathName() << "\n"
              << "Channels:     " << description->numInputChannels << " in, " << description->numOutputChannels << " out\n"
              << "Precision:    " << (instance->supportsDoublePrecisionProcessing() ? "single and double" : "single") << "\n"
              << "Parameters:\n";

    // Shows the text the plug-in gives for the default value, not for the current one. The 100
    // limits the length of a text; names shorter than 8 characters are padded to line up the
    // defaults, and longer ones are not cut to fit. The instance owns the parameters, so the
    // pointers are not to be deleted.
    for (auto* parameter : instance->getParameters())
        std::cout << "  " << parameter->getParameterIndex() << "  " << parameter->getName (100).paddedRight (' ', 8)
                  << " default " << parameter->getText (parameter->getDefaultValue(), 100) << "\n";

    return exitStatus::done;
}
