// olvar-validate's command line: the options, their parsing and the help text.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace olvar::validate
{

struct Options
{
    juce::File plugin;
    juce::StringArray groups; // none: every group
    bool quick = false;
    bool verbose = false;
    uint32_t seed = 20240501;
};

juce::String usageText (const juce::StringArray& groupNames);

// Fills the options from the command line (without --help and --version) and gives the
// plug-in bundle when one was named. Throws a UsageError naming the option and the reason.
std::optional<juce::File> readArguments (const juce::StringArray& args, const juce::StringArray& groupNames, Options& options);

} // namespace olvar::validate
