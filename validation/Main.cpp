// olvar-validate: loads the built VST3 through JUCE's hosting and exercises it the way strict
// validators and demanding hosts do. Every check is a named case in a group (groups/); a failed
// case prints why. This file reads the command line, keeps the plug-in off the network, checks
// that it loads and runs the groups.
//
//   olvar-validate --plugin PATH [--group NAME]... [--quick] [--seed N] [--verbose]

#include "CommandLine.h"
#include "Groups.h"
#include "Hosting.h"
#include "IgnoreXErrors.h"
#include "LoopbackHttpServer.h"
#include "Options.h"
#include "PluginLocation.h"
#include "Random.h"
#include "Runner.h"
#include "Vst3Bundle.h"

#include <iostream>

using namespace olvar::validate;

namespace
{
const std::vector<Group> groups {
    { "processing", groupProcessing },
    { "automation", groupAutomation },
    { "text", groupText },
    { "state", groupState },
    { "editor", groupEditor },
    { "bypass", groupBypass },
    { "instances", groupInstances },
    { "realtime", groupRealtime },
};

// The host scans the bundle once (which makes an instance of its own) before any case; a
// plug-in that does not load is one error, not a run of cases that find nothing to test.
// Gives that error, or nothing.
std::optional<juce::String> loadError (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::String error;

    if (describeVst3 (format, bundle, error) == nullptr)
        return error;

    if (loadPlugin() == nullptr)
        return "cannot create an instance of the plug-in in " + bundle.getFullPathName();

    return std::nullopt;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray groupNames;
    for (const auto& group : groups)
        groupNames.add (group.name);

    const ToolCommandLine commandLine ("olvar-validate", usageText (groupNames));
    const auto args = commandLineArguments (argc, argv);

    if (const auto answered = commandLine.answerHelpOrVersion (args))
        return *answered;

    Options options;
    std::optional<juce::File> plugin;

    try
    {
        plugin = readArguments (args, groupNames, options);
    }
    catch (const UsageError& error)
    {
        return commandLine.usageError (error.message);
    }

    if (! plugin.has_value())
        plugin = findPluginIn (defaultPluginFolders());

    if (! plugin.has_value())
        return commandLine.failure (pluginNotFoundMessage (defaultPluginFolders()));

    options.plugin = *plugin;
    setBundleUnderTest (options.plugin);

    // Every instance's update check goes to a closed loopback port unless a case names its own server.
    const ClosedLoopbackPort closedPort;
    sendUpdateChecksTo (closedPort);
    ignoreXErrors();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (const auto error = loadError (options.plugin))
        return commandLine.failure (*error);

    seedRandom (options.seed);
    std::cout << "olvar-validate: " << options.plugin.getFullPathName() << " (seed " << options.seed << (options.quick ? ", quick" : "") << ")\n";
    return runGroups (groups, options) == 0 ? exitStatus::done : exitStatus::failed;
}
