// olvar-validate: loads the built VST3 through JUCE's hosting, or the LV2 edition through lilv,
// and exercises it the way strict validators and demanding hosts do. Every check is a named case
// in a group (groups/); a failed case prints why. This file reads the command line, keeps the
// plug-in off the network, checks that it loads and runs the groups.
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

#include <iostream>

using namespace olvar::validate;

namespace
{
const std::vector<Group> vst3Groups {
    { "processing", groupProcessing },
    { "automation", groupAutomation },
    { "text", groupText },
    { "state", groupState },
    { "editor", groupEditor },
    { "bypass", groupBypass },
    { "instances", groupInstances },
    { "realtime", groupRealtime },
    { "call-lengths", groupCallLengths },
};

#if OLVAR_VALIDATE_LV2
// The same groups for the LV2 edition, with cases of their own where ports and their host work
// otherwise than a VST3's parameters.
const std::vector<Group> lv2Groups {
    { "processing", groupProcessing },
    { "automation", groupAutomation },
    { "text", {}, "LV2 control ports have no text functions: hosts format the numbers" },
    { "state", groupLv2State },
    { "editor", {}, "the LV2 UI is a separate binary that talks through the ports, tested by its own suite" },
    { "bypass", groupLv2Bypass },
    { "instances", groupInstances },
    { "realtime", groupLv2Realtime },
    { "call-lengths", groupCallLengths },
};
#endif

const std::vector<Group>& groupsFor (const juce::File& bundle)
{
   #if OLVAR_VALIDATE_LV2
    if (isLv2Bundle (bundle))
        return lv2Groups;
   #else
    juce::ignoreUnused (bundle);
   #endif

    return vst3Groups;
}

// The host scans the bundle once (which makes an instance of its own) before any case; a
// plug-in that does not load is one error, not a run of cases that find nothing to test.
// Gives that error, or nothing.
std::optional<juce::String> loadError (const juce::File& bundle)
{
    if (const auto error = bundleError (bundle))
        return error;

    if (loadPlugin() == nullptr)
        return "cannot create an instance of the plug-in in " + bundle.getFullPathName();

    return std::nullopt;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray groupNames;
    for (const auto& group : vst3Groups)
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
    return runGroups (groupsFor (options.plugin), options) == 0 ? exitStatus::done : exitStatus::failed;
}
