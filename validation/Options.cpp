// olvar-validate's command line: the options, their parsing and the help text.
#include "Options.h"

#include "CommandLine.h"
#include "PluginLocation.h"

#include <limits>

namespace olvar::validate
{

juce::String usageText (const juce::StringArray& groupNames)
{
    juce::String text;
    text << "usage: olvar-validate [--plugin PATH] [--group NAME]... [--quick] [--seed N] [--verbose]\n"
            "\n"
            "Loads the Olvar VST3 bundle through JUCE's hosting and runs named cases in groups;\n"
            "a failed case prints why, and the last line counts the cases passed and failed.\n"
            "\n"
            "Options:\n"
            "  --plugin PATH   the VST3 bundle (default: Olvar.vst3 from the first of\n"
            "                  " << describeFolders (defaultPluginFolders()) << " that holds one)\n"
            "  --group NAME    run this group only (may be repeated):\n"
            "                  " << groupNames.joinIntoString (" ") << "\n"
            "  --quick         smaller tables of rates and block sizes\n"
            "  --seed N        seed of the random cases, 0 to 4294967295 (default 20240501)\n"
            "  --verbose       print every case\n"
            "  -h, --help      show this text\n"
            "  --version       show the version\n"
            "Exit status: 0 when every case passed, 1 when a case failed or the plug-in cannot be\n"
            "loaded, 2 for a usage error.\n";
    return text;
}

std::optional<juce::File> readArguments (const juce::StringArray& args, const juce::StringArray& groupNames, Options& options)
{
    ArgumentReader reader (args);
    std::optional<juce::File> plugin;

    while (reader.next())
    {
        const auto& option = reader.getOption();

        if (! reader.isOption())
        {
            ArgumentReader::fail ("unexpected argument '" + reader.getOperand() + "' (see --help)");
        }
        else if (option == "--plugin")
        {
            plugin = juce::File::getCurrentWorkingDirectory().getChildFile (reader.path());
        }
        else if (option == "--group")
        {
            const auto name = reader.value();

            if (! groupNames.contains (name))
                ArgumentReader::fail ("--group must be one of " + groupNames.joinIntoString (", ") + ", not '" + name + "'");

            options.groups.add (name);
        }
        else if (option == "--seed")
        {
            options.seed = (uint32_t) reader.wholeNumber (0, std::numeric_limits<uint32_t>::max());
        }
        else if (option == "--quick" || option == "--verbose")
        {
            reader.noValue();
            (option == "--quick" ? options.quick : options.verbose) = true;
        }
        else
        {
            reader.unknownOption();
        }
    }

    return plugin;
}

} // namespace olvar::validate
